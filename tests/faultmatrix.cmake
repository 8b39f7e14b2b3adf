# Every request a screen sends against every network fault the simulator can deliver, one table.
korvane_test(test_faultmatrix SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_faultmatrix.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport korvane_qrimage)
