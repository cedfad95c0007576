# odu(1) and odu-sim(1), made by help2man from the programs' own help at
# build time, so that they follow the tools; prose the help does not carry
# comes from cmake/man/*.h2m.
find_program(ODU_HELP2MAN help2man)
find_program(ODU_GZIP gzip)
if(NOT ODU_HELP2MAN OR NOT ODU_GZIP)
  message(WARNING "help2man or gzip not found: no man pages "
    "(scripts/install-deps.sh installs them)")
  return()
endif()

set(ODU_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(ODU_MAN_SOURCES ${PROJECT_SOURCE_DIR}/cmake/man)
# help2man reads one --help and names the page after the program: a
# wrapper called odu hands it every command's help.
file(GENERATE OUTPUT ${ODU_MAN_DIR}/bin/odu
  CONTENT "#!/bin/sh\nexec '${ODU_MAN_SOURCES}/help_all.sh' '$<TARGET_FILE:odu>' \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(ODU_MAN_PAGES "")
foreach(program odu odu-sim)
  if(program STREQUAL "odu")
    set(run ${ODU_MAN_DIR}/bin/odu)
    set(extra_depends ${ODU_MAN_SOURCES}/help_all.sh)
  else()
    set(run $<TARGET_FILE:${program}>)
    set(extra_depends "")
  endif()
  set(page ${ODU_MAN_DIR}/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${ODU_HELP2MAN} --no-info
      --version-string=${PROJECT_VERSION}
      --include=${ODU_MAN_SOURCES}/${program}.h2m --output=${page} ${run}
    COMMAND ${ODU_GZIP} -n -9 -f -k ${page}
    DEPENDS ${program} ${ODU_MAN_SOURCES}/${program}.h2m ${extra_depends}
    COMMENT "Generating ${program}(1)" VERBATIM)
  list(APPEND ODU_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${ODU_MAN_PAGES})
install(FILES ${ODU_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
