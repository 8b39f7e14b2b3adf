# The simulator's program under misbehaving peers: slow and flooding connections, stop signals,
# its request log, deep JSON, replayed timestamps, a port in use. Needs only the simulator.
korvane_test(test_sim_hardening
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_sim_hardening.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/support/WireCheck.cpp
  LIBS korvane_sim Qt6::Network SQLite::SQLite3 PkgConfig::HTTPLIB)
target_include_directories(test_sim_hardening PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_compile_definitions(test_sim_hardening PRIVATE
  KORVANE_SIM_PROGRAM="$<TARGET_FILE:korvane-platform-sim>")
add_dependencies(test_sim_hardening korvane-platform-sim)
