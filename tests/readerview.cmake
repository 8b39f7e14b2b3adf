# The camera code reader view, its frame sources and the camera picture.
korvane_test(test_readerview SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_readerview.cpp
  LIBS korvane_uikit korvane_codereader korvane_qrimage korvane_testsupport Qt6::Multimedia)
target_compile_definitions(test_readerview PRIVATE KORVANE_CODE_EXE="$<TARGET_FILE:korvane-code>")
add_dependencies(test_readerview korvane-code)
