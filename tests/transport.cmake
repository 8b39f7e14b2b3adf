korvane_test(test_transport SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_transport.cpp
             LIBS korvane_service korvane_testsupport)
korvane_test(test_session SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_session.cpp
             LIBS korvane_common korvane_testsupport)
korvane_test(test_notices SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_notices.cpp
             LIBS korvane_common korvane_testsupport)
korvane_test(test_catalogue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_catalogue.cpp
             LIBS korvane_service korvane_testsupport)
