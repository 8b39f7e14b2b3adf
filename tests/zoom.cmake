# The zoom of the whole window, against the simulator; input goes in as the window system
# delivers it, in device pixels.
korvane_test(test_zoom SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zoom.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport Qt6::GuiPrivate)
