# The release zip for Windows users (cpack -G ZIP, or the windows_zip test):
#   bin/      RV4410.dll, RV4410.dll.debug, odu.exe
#   lib/      RV4410.lib (MSVC), libRV4410.dll.a (mingw), RV4410.def
#   include/  the public headers
#   doc/      odu.txt (the tool's reference from the README); html/ when
#             the API documentation has been built into ODU_DOC_HTML_DIR
# Parametric over the architecture: RV4410-win32-VERSION.zip for i686,
# RV4410-x64-VERSION.zip for x86_64.

set(ODU_DOC_HTML_DIR ${CMAKE_BINARY_DIR}/docs/html CACHE PATH
  "API documentation (HTML) that goes into the zip when it exists")

set(ODU_REFERENCE ${CMAKE_BINARY_DIR}/doc/odu.txt)
add_custom_command(OUTPUT ${ODU_REFERENCE}
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DHEADING=odu\(1\) -DOUT=${ODU_REFERENCE}
    -P ${PROJECT_SOURCE_DIR}/cmake/readme_section.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/cmake/readme_section.cmake
  VERBATIM)
add_custom_target(odu_reference ALL DEPENDS ${ODU_REFERENCE})

install(TARGETS RV4410 odu RUNTIME DESTINATION bin)
if(ODU_SPLIT_DEBUG)
  install(FILES $<TARGET_FILE:RV4410>.debug DESTINATION bin)
endif()
install(FILES $<TARGET_LINKER_FILE:RV4410> $<TARGET_FILE_DIR:RV4410>/RV4410.lib
  ${ODU_IMPORT_DEF} DESTINATION lib)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include
  FILES_MATCHING PATTERN "*.h")
install(FILES ${ODU_REFERENCE} DESTINATION doc)
install(DIRECTORY ${ODU_DOC_HTML_DIR}/ DESTINATION doc/html OPTIONAL)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(ODU_ZIP_ARCH x64)
else()
  set(ODU_ZIP_ARCH win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME RV4410)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME RV4410-${ODU_ZIP_ARCH}-${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The paths above are the zip's own: unpacked, bin\odu.exe runs as it is.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
