# Bash completion of odu, written at build time from the built tool's own
# command tree. Installed where bash-completion looks below a prefix (for
# /usr, its completionsdir).
set(ODU_COMPLETION ${PROJECT_BINARY_DIR}/completion/odu)
add_custom_command(OUTPUT ${ODU_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -DODU=$<TARGET_FILE:odu>
    -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/odu.bash.in
    -DOUTPUT=${ODU_COMPLETION}
    -P ${CMAKE_CURRENT_LIST_DIR}/generate_bash_completion.cmake
  DEPENDS odu ${CMAKE_CURRENT_LIST_DIR}/odu.bash.in
    ${CMAKE_CURRENT_LIST_DIR}/generate_bash_completion.cmake
  COMMENT "Generating the bash completion of odu" VERBATIM)
add_custom_target(bash_completion ALL DEPENDS ${ODU_COMPLETION})
install(FILES ${ODU_COMPLETION}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
