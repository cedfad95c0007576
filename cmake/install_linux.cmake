# Linux install layout: the versioned library, the public headers, the
# tools with their man pages and completion, and the pkg-config and CMake
# package files for hosts that link the library.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
# Named as the package is, not as the project (GNUInstallDirs' default).
set(ODU_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rv4410)

set_target_properties(RV4410 PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

# Installed programs find the library beside them, relative to where they
# are, so a moved or copied prefix keeps working. In a system prefix the
# loader's own path finds it; see the removal after install().
file(RELATIVE_PATH ODU_BIN_TO_LIB "/${CMAKE_INSTALL_BINDIR}"
  "/${CMAKE_INSTALL_LIBDIR}")
set_target_properties(odu PROPERTIES INSTALL_RPATH "$ORIGIN/${ODU_BIN_TO_LIB}")

install(TARGETS RV4410 EXPORT RV4410Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
file(GLOB ODU_PUBLIC_HEADERS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${ODU_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(TARGETS odu odu-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The module of odu collect and odu serve, where odu looks for it
# (tools/odu/cli): in a folder of its own below the library's.
install(TARGETS odu_fleet LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/odu)
# The prefix is known only now (cmake --install --prefix, or the package).
install(CODE "
  set(odu_bin \"${CMAKE_INSTALL_BINDIR}\")
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/?$\")
    file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${odu_bin}/odu\")
  endif()")

# pkg-config: paths relative to the .pc file, so any prefix works.
set(ODU_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ODU_PC_TO_PREFIX "/${ODU_PC_DIR}" "/")
string(REGEX REPLACE "/$" "" ODU_PC_TO_PREFIX "${ODU_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/rv4410.pc.in
  ${PROJECT_BINARY_DIR}/rv4410.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rv4410.pc DESTINATION ${ODU_PC_DIR})

set(ODU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/RV4410)
install(EXPORT RV4410Targets NAMESPACE RV4410:: DESTINATION ${ODU_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/RV4410Config.cmake.in
  ${PROJECT_BINARY_DIR}/RV4410Config.cmake INSTALL_DESTINATION ${ODU_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RV4410ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RV4410Config.cmake
  ${PROJECT_BINARY_DIR}/RV4410ConfigVersion.cmake DESTINATION ${ODU_CMAKE_DIR})

# The services, and the units file they read: in /etc for a system
# prefix, where the services look; under any other prefix beside the rest.
install(FILES ${PROJECT_SOURCE_DIR}/tools/odu/collect/odu-collect.service
  ${PROJECT_SOURCE_DIR}/tools/odu/serve/odu-serve.service
  DESTINATION lib/systemd/system)
install(CODE "
  set(odu_etc \"\${CMAKE_INSTALL_PREFIX}/etc/odu\")
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/?$\")
    set(odu_etc /etc/odu)
  endif()
  file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/deb/units.toml\"
    DESTINATION \"\${odu_etc}\")")

include(${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/completion/bash_completion.cmake)

# The HTML reference is installed by cmake/docs.cmake, into the same folder.
