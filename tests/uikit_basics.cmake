# Platform layer pieces without a screen of their own: the dispatch group, styled label runs.
korvane_test(test_uikit_basics SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_uikit_basics.cpp LIBS korvane_uikit korvane_testsupport)
