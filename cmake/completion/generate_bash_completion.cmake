# Writes the bash completion of odu from the tool's own command tree
# (`odu --completion-table`), so that it follows every change of the tool.
#   cmake -DODU=path/to/odu -DTEMPLATE=odu.bash.in -DOUTPUT=odu -P this-file
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${ODU}" --completion-table
  OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR table STREQUAL "")
  message(FATAL_ERROR "${ODU} --completion-table failed (${status})")
endif()

set(ODU_COMPLETION_TABLE "")
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 what)
  list(GET fields 1 path)
  # bash's associative arrays take no empty key: paths start at "odu".
  string(STRIP "odu ${path}" path)
  if(what STREQUAL "command")
    if(path STREQUAL "odu")
      continue()
    endif()
    string(FIND "${path}" " " cut REVERSE)
    string(SUBSTRING "${path}" 0 ${cut} parent)
    math(EXPR after "${cut} + 1")
    string(SUBSTRING "${path}" ${after} -1 name)
    string(APPEND ODU_COMPLETION_TABLE
      "_odu_commands[\"${parent}\"]+=\" ${name}\"\n")
  elseif(what STREQUAL "option")
    list(GET fields 2 name)
    list(GET fields 3 kind)
    string(APPEND ODU_COMPLETION_TABLE
      "_odu_options[\"${path}\"]+=\" ${name}\"\n"
      "_odu_kinds[\"${path}|${name}\"]=\"${kind}\"\n")
  elseif(what STREQUAL "positional")
    list(GET fields 3 kind)
    list(GET fields 4 count)
    if(count STREQUAL "many")
      set(slot "*")
    else()
      # Positionals are numbered in their order on the command line.
      if(NOT DEFINED "positionals_${path}")
        set("positionals_${path}" 0)
      endif()
      set(slot "${positionals_${path}}")
      math(EXPR "positionals_${path}" "${slot} + 1")
    endif()
    string(APPEND ODU_COMPLETION_TABLE
      "_odu_kinds[\"${path}|#${slot}\"]=\"${kind}\"\n")
  endif()
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
