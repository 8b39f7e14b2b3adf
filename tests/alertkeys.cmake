# At a desktop counter: the keys of alerts, action sheets and the confirmation box together.
korvane_test(test_alertkeys SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_alertkeys.cpp
             LIBS korvane_common korvane_testsupport)
# Its window-system part under a real X server (Xvfb, xdotool): clicks that carry the server's time.
add_test(NAME test_alertkeys_xwindow
  COMMAND xvfb-run -a -s "-screen 0 800x1200x24 -nolisten tcp" $<TARGET_FILE:test_alertkeys>
          doubleClickThatOpensItDoesNotAnswerIt)
set_tests_properties(test_alertkeys_xwindow PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
