# The guided tour: scripts/run without a display runs it on a virtual one and ends by itself; and
# the tour itself when the platform refuses a consume. Real processes, Xvfb and xdotool input.
add_custom_target(tour_programs DEPENDS korvane-merchant korvane-platform-sim korvane-code)
add_dependencies(tour_programs korvane-merchant korvane-platform-sim korvane-code)
foreach(mode run refused)
  add_test(NAME test_tour_${mode}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_tour.sh ${CMAKE_BINARY_DIR} ${mode})
  set_tests_properties(test_tour_${mode} PROPERTIES TIMEOUT 900
    ENVIRONMENT "KORVANE_TOUR_PACE=0.1;KORVANE_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()
