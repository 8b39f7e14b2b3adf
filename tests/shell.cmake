# Start-up, the root of tabs, login and password recovery, against the simulator.
korvane_test(test_shell SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_shell.cpp
             ${CMAKE_CURRENT_SOURCE_DIR}/ShellTestHelpers.h
             LIBS korvane_shell korvane_testsupport)
korvane_test(test_login SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_login.cpp
             ${CMAKE_CURRENT_SOURCE_DIR}/ShellTestHelpers.h
             LIBS korvane_shell korvane_testsupport)
target_compile_definitions(test_shell PRIVATE KORVANE_MERCHANT_EXE="$<TARGET_FILE:korvane-merchant>")
add_dependencies(test_shell korvane-merchant)
