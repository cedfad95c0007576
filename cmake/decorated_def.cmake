# Writes the definition file that host import libraries are made from: each
# export of the DLL's .def, in its order and at its ordinal, under the name
# a host's compiler asks for. On 32-bit x86 that is the stdcall name with its
# argument bytes (odu_Open@16), taken from the DLL's own symbols, so it can
# never drift from the code; on x86_64 there is no decoration.
#
#   cmake -DNM=... -DDLL=... -DDEF=... -DOUT=... -P decorated_def.cmake
execute_process(COMMAND ${NM} --defined-only ${DLL}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read the symbols of ${DLL}")
endif()
file(STRINGS ${DEF} lines)
set(text "; RV4410.dll's exports as host compilers name them; the DLL exports\n")
string(APPEND text "; the undecorated names (make import libraries with -k).\n")
string(APPEND text "LIBRARY RV4410.dll\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[ \t]+([A-Za-z_0-9]+)[ \t]+@([0-9]+)")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set(ordinal ${CMAKE_MATCH_2})
  if(symbols MATCHES " T _${name}(@[0-9]+)\n")
    set(name "${name}${CMAKE_MATCH_1}")
  elseif(NOT symbols MATCHES " T _?${name}\n")
    message(FATAL_ERROR "${DLL} defines no ${name}")
  endif()
  string(APPEND text "  ${name} @${ordinal}\n")
endforeach()
file(WRITE ${OUT} "${text}")
