# Customer codes: cipher and kinds, the QR decoding core, and korvane-code.
korvane_test(test_codes SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_codes.cpp LIBS korvane_codes)

korvane_test(test_codereader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_codereader.cpp
  LIBS korvane_codereader korvane_codes korvane_qrimage)
target_compile_definitions(test_codereader PRIVATE KORVANE_CODE_EXE="$<TARGET_FILE:korvane-code>")
add_dependencies(test_codereader korvane-code)
