# The Debian package (cpack -G DEB), made from the install rules: library,
# headers, pkg-config and CMake files, tools, man pages and completion, the
# services with their user and units file.
set(ODU_DEB_MAINTAINER "RV4410 maintainers <rv4410@example.org>" CACHE STRING
  "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rv4410)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ODU_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ODU_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "host library and tools for RV4410 measuring units
libRV4410 administers measuring units over their console, on Telnet or a
USB serial port: status, logged records, calibration, settings and
firmware. The package holds the shared library with its C header,
pkg-config and CMake package files, the command-line tool odu and the
simulated unit odu-sim, with their manual pages and bash completion, and
the services odu-collect and odu-serve.")
# CPack's default is a placeholder text of its own.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The firmware upload loads libcurl when it starts, so no linked library
# names it; either build serves. adduser makes the services' user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl3-gnutls, adduser")
# The shlibs file and the ldconfig trigger for the library it ships.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# CPack marks no file under /etc as a conffile by itself: the list does.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/deb/triggers
  ${CMAKE_CURRENT_LIST_DIR}/deb/conffiles ${CMAKE_CURRENT_LIST_DIR}/deb/postinst
  ${CMAKE_CURRENT_LIST_DIR}/deb/prerm ${CMAKE_CURRENT_LIST_DIR}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Installed through DESTDIR, the install rules see the package's own
# prefix, /usr, and leave the programs without a RUNPATH.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)

# Debian wants the copyright and a changelog in the package's doc folder;
# the copyright file names the licence, whose text Debian systems hold in
# /usr/share/common-licenses.
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/changelog.in
  ${PROJECT_BINARY_DIR}/deb/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/deb/changelog.gz
  COMMAND gzip -n -9 -f -k ${PROJECT_BINARY_DIR}/deb/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog VERBATIM)
add_custom_target(deb_changelog ALL
  DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/deb/copyright
  ${PROJECT_BINARY_DIR}/deb/changelog.gz DESTINATION ${ODU_DOC_DIR})

include(CPack)
