# The redemption service screens, against the simulator.
korvane_test(test_redemption SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_redemption.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport)
# Its window-system part under a real X server (Xvfb, xdotool): two Enters and a double-click as
# the X server delivers them.
add_test(NAME test_redemption_xwindow
  COMMAND xvfb-run -a -s "-screen 0 800x1200x24 -nolisten tcp" $<TARGET_FILE:test_redemption>
          realWindowDoubleInputs)
set_tests_properties(test_redemption_xwindow PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
