# The scan tab: codes read from synthetic camera frames, scanner-gun bursts and image files,
# against the simulator.
korvane_test(test_scan SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_scan.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport korvane_qrimage)
# The table of second inputs drives every redemption path through the real screens.
set_tests_properties(test_scan PROPERTIES TIMEOUT 1500
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};QTEST_FUNCTION_TIMEOUT=1500000")
