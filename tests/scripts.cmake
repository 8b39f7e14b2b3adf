# scripts/run against this build folder's programs, without a display (it makes a virtual one).
korvane_test(test_scripts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_scripts.cpp LIBS Qt6::Core TIMEOUT 240)
target_compile_definitions(test_scripts PRIVATE KORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(test_scripts korvane-merchant korvane-platform-sim)
