# The order list and the order details, against the simulator.
korvane_test(test_orders SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_orders.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport)
