# Platform layer: scrolling lists, pull-to-refresh, the two-button confirmation box.
korvane_test(test_refresh SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_refresh.cpp LIBS korvane_uikit korvane_testsupport)
korvane_test(test_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lists.cpp LIBS korvane_uikit)
if(TARGET korvane_common)
  korvane_test(test_kvwaalertview SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kvwaalertview.cpp
               LIBS korvane_common korvane_testsupport)
endif()
