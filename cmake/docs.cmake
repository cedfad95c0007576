# The host developer's reference: Doxygen renders the public headers to HTML
# at build time (target rv4410_docs, into <build>/docs/html), a warning
# failing the build, and the install puts the HTML beside the library's other
# documents. Install rules that ship the reference (the Linux package, the
# Windows zip) rely on the guard below, not on Doxygen being present.
include_guard(GLOBAL)

option(ODU_DOCS "render the API reference with Doxygen" ON)
set(ODU_DOCS_INSTALL_DIR "share/doc/rv4410/html" CACHE STRING
  "where the install puts the HTML reference")

if(ODU_DOCS)
  find_package(Doxygen REQUIRED)
  set(ODU_DOCS_OUTPUT ${CMAKE_BINARY_DIR}/docs)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in
    ${ODU_DOCS_OUTPUT}/Doxyfile @ONLY)
  add_custom_command(
    OUTPUT ${ODU_DOCS_OUTPUT}/html/index.html
    # A stale page would outlive its removal from the headers.
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ODU_DOCS_OUTPUT}/html
    COMMAND Doxygen::doxygen ${ODU_DOCS_OUTPUT}/Doxyfile
    DEPENDS ${PROJECT_SOURCE_DIR}/include/rv4410.h
      ${PROJECT_SOURCE_DIR}/include/rv4410_results.h
      ${ODU_DOCS_OUTPUT}/Doxyfile
    COMMENT "Rendering the API reference"
    VERBATIM)
  add_custom_target(rv4410_docs ALL
    DEPENDS ${ODU_DOCS_OUTPUT}/html/index.html)
endif()

# The Windows zip carries the reference in doc/html (cmake/package_windows.cmake).
if(TARGET rv4410_docs AND NOT WIN32)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/docs/html/
    DESTINATION ${ODU_DOCS_INSTALL_DIR})
endif()
