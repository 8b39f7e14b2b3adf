# The decoding backends (zbar, ZXing-cpp) side by side: reporting, hard frames, the default.
korvane_test(test_decoders SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_decoders.cpp
  LIBS korvane_codereader korvane_codes korvane_qrimage PkgConfig::ZXING)
