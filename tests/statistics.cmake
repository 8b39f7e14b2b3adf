# The statistics tab, its pickers and the statistics details, against the simulator.
korvane_test(test_statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_statistics.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h
             LIBS korvane_shell korvane_testsupport)
