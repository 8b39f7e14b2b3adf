# Customer codes: cipher and kinds, the QR decoding core, and korvane-code.
korvane_test(test_codes SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_codes.cpp LIBS korvane_codes)
