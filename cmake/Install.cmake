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
install(FILES ${korvane_packaging}/korvane-merchant.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${korvane_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane-merchant)

# What Debian's checker asks of a package: the changelog compressed as dpkg expects, and a
# manual page for every program, made from its --help (help2man) so they never disagree.
find_program(KORVANE_GZIP gzip)
find_program(KORVANE_HELP2MAN help2man)
set(korvane_generated ${CMAKE_BINARY_DIR}/packaging)
set(korvane_package_files)
if(KORVANE_GZIP)
  add_custom_command(OUTPUT ${korvane_generated}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${korvane_generated}
    COMMAND ${KORVANE_GZIP} -9n -c ${korvane_packaging}/changelog > ${korvane_generated}/changelog.gz
    DEPENDS ${korvane_packaging}/changelog)
  list(APPEND korvane_package_files ${korvane_generated}/changelog.gz)
  install(FILES ${korvane_generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane-merchant)
endif()
if(KORVANE_GZIP AND KORVANE_HELP2MAN)
  set(korvane_man_names
    "korvane-merchant=merchant client of the Korvane car-service order platform"
    "korvane-platform-sim=stand-in for the Korvane platform server, with a demo shop"
    "korvane-code=make and read Korvane customer codes")
  foreach(entry IN LISTS korvane_man_names)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 program)
    list(GET pair 1 name)
    set(page ${korvane_generated}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${korvane_generated}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${KORVANE_HELP2MAN} --no-info --no-discard-stderr --locale=C.UTF-8 --version-string=${PROJECT_VERSION}
              --name=${name} --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${KORVANE_GZIP} -9nf ${page}
      DEPENDS ${program}
      VERBATIM)
    list(APPEND korvane_package_files ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "help2man or gzip not found: the package gets no manual pages")
endif()
add_custom_target(korvane-package-files ALL DEPENDS ${korvane_package_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-merchant)
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_CONTACT "Korvane <support@korvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Korvane car-service merchant client, simulator and code tool")
# Lines of at most 80 characters: dpkg shows the description as it is written.
set(CPACK_PACKAGE_DESCRIPTION
  "korvane-merchant is the counter-side client of the Korvane car-service order
platform: shop staff redeem customers' codes and follow the shop's orders,
appointments and settlements. korvane-platform-sim stands in for the platform
with a demo shop; korvane-code makes and reads customer codes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries the programs link come from dpkg-shlibdeps. What it cannot see: the fonts the Chinese
# texts need, the Qt plugins loaded at run time (the journal's SQLite driver, SVG images) and
# libcrypto, opened when a code is first read or made.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, libqt6sql6-sqlite, libqt6svg6, libssl3")
# The camera goes through GStreamer; without these plugins the scan tab still reads image files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
