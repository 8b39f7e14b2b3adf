# At a desktop counter: the keys of alerts, action sheets and the confirmation box together.
korvane_test(test_alertkeys SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_alertkeys.cpp
             LIBS korvane_common korvane_testsupport)
