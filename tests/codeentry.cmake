# The code-entry tab, against the simulator.
korvane_test(test_codeentry SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_codeentry.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport)
