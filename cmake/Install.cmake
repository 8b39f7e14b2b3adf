# Installing: the three programs, the client's desktop entry and icon, and a Debian package made
# by CPack (scripts/package). Included last by the top-level CMakeLists.txt, so every target exists.
include(GNUInstallDirs)

install(TARGETS korvane-merchant korvane-platform-sim korvane-code
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
