# The platform simulator: its contract over HTTP, in-process and as its own program.
korvane_test(test_sim
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_sim.cpp
  LIBS korvane_testsupport PkgConfig::HTTPLIB PkgConfig::ZBAR OpenSSL::Crypto Qt6::Gui)
target_compile_definitions(test_sim PRIVATE
  KORVANE_SIM_PROGRAM="$<TARGET_FILE:korvane-platform-sim>")
add_dependencies(test_sim korvane-platform-sim)
