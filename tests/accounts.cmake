# The settings tab and its screens: password change, sign-out, feedback, about, the shop's QR code.
korvane_test(test_accounts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_accounts.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h
             LIBS korvane_shell korvane_testsupport)
