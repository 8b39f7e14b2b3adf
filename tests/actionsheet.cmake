# Platform layer: the action sheet.
korvane_test(test_actionsheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_actionsheet.cpp LIBS korvane_uikit korvane_testsupport)
