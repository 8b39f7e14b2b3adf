# Installing: the three programs, the client's desktop entry and icon, and a Debian package made
# by CPack (scripts/package). Included last by the top-level CMakeLists.txt, so every target exists.
include(GNUInstallDirs)

install(TARGETS korvane-merchant korvane-platform-sim korvane-code
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(korvane_packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging)
install(FILES ${korvane_packaging}/korvane-merchant.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${korvane_packaging}/korvane-merchant.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${korvane_packaging}/korvane-merchant.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-merchant)
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_CONTACT "Korvane <support@korvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Korvane car-service merchant client, platform simulator and code tool")
set(CPACK_PACKAGE_DESCRIPTION
  "korvane-merchant is the counter-side client of the Korvane car-service order platform: shop \
staff redeem customers' codes and follow the shop's orders, appointments and settlements. \
korvane-platform-sim stands in for the platform with a demo shop; korvane-code makes and reads \
customer codes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries the programs link come from dpkg-shlibdeps. What it cannot see: the fonts the Chinese
# texts need and the Qt plugins loaded at run time (the journal's SQLite driver, SVG images).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, libqt6sql6-sqlite, libqt6svg6")
# The camera goes through GStreamer; without these plugins the scan tab still reads image files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
