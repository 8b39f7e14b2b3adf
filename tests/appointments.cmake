# Appointments waiting for the shop, told in the background, against the simulator.
korvane_test(test_appointments SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_appointments.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport)
