# The redemption service screens, against the simulator.
korvane_test(test_redemption SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_redemption.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport)
