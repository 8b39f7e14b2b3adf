# The Debian package: built from this folder's programs, unpacked with dpkg -x, its programs run.
add_test(NAME test_package
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test_package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(test_package PROPERTIES TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
