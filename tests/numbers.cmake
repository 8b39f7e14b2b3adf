# Order and code numbers are never cut: every screen that shows one, with the longest numbers of
# each kind, at the window sizes the client accepts.
korvane_test(test_numbers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_numbers.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport)
