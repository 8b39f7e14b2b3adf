# At a desktop counter: going back, the selected tab again, lists by keyboard; the order list
# against the simulator.
korvane_test(test_keyboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keyboard.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h
             LIBS korvane_shell korvane_testsupport)
