# Replies and pictures from a server of the test's own that answers too much: byte limits,
# endless bodies, redirects, downloads nobody waits for.
korvane_test(test_hostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hostile.cpp
             LIBS korvane_redemption korvane_testsupport)
