# The release zip for Windows users (cpack -G ZIP, or the windows_zip test),
# all in one top folder named as the zip:
#   bin/       RV4410.dll, RV4410.dll.debug, odu.exe
#   lib/       RV4410.lib (MSVC), libRV4410.dll.a (mingw), RV4410.def
#   include/   the public headers
#   bindings/  csharp/, pascal/, python/ (the package, pip-installable)
#   examples/  a host in each language
#   doc/       odu.txt (the tool's reference, docs/odu.md); html/ when
#              the API documentation has been built into ODU_DOC_HTML_DIR
#   README.txt what is where and how a host links
#   LICENSE    the licence, the Apache License 2.0, as in the source tree
# Parametric over the architecture: RV4410-win32-VERSION.zip for i686,
# RV4410-x64-VERSION.zip for x86_64.

if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(ODU_ZIP_ARCH x64)
  set(ODU_ZIP_BITS 64)
  set(ODU_ZIP_GCC x86_64-w64-mingw32-gcc)
  set(ODU_ZIP_CLANG_CL clang-cl)
  set(ODU_ZIP_NET "x64")
else()
  set(ODU_ZIP_ARCH win32)
  set(ODU_ZIP_BITS 32)
  set(ODU_ZIP_GCC i686-w64-mingw32-gcc)
  set(ODU_ZIP_CLANG_CL "clang-cl -m32")
  set(ODU_ZIP_NET "x86 (or AnyCPU with \"Prefer 32-bit\")")
endif()
set(ODU_ZIP_NAME RV4410-${ODU_ZIP_ARCH}-${PROJECT_VERSION})

set(ODU_DOC_HTML_DIR ${CMAKE_BINARY_DIR}/docs/html CACHE PATH
  "API documentation (HTML) that goes into the zip when it exists")

set(ODU_REFERENCE ${CMAKE_BINARY_DIR}/doc/odu.txt)
add_custom_command(OUTPUT ${ODU_REFERENCE}
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/docs/odu.md
    -DHEADING=odu\(1\) -DOUT=${ODU_REFERENCE}
    -P ${PROJECT_SOURCE_DIR}/cmake/readme_section.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/odu.md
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
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/csharp
  ${PROJECT_SOURCE_DIR}/bindings/pascal DESTINATION bindings)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/rv4410
  DESTINATION bindings/python PATTERN __pycache__ EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/python/setup.py DESTINATION bindings/python)
# The C example's CMakeLists.txt builds it inside this tree only.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples
  PATTERN CMakeLists.txt EXCLUDE PATTERN __pycache__ EXCLUDE)
# Notepad and the Command Prompt's type expect CR LF.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows_zip/README.txt.in
  ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME RV4410)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${ODU_ZIP_NAME})
# CPack's default is a placeholder text of its own.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# One folder named as the zip: unpacked beside a host's sources, the
# README's link lines find it by that name, and two zips never mix.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
