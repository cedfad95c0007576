# The Windows DLL as hosts get it: import libraries that link, a PE image
# version, and (outside Debug builds) the debug information in a file of its
# own. Parametric over the architecture (i686 or x86_64).
#
# Output, beside the DLL: libRV4410.dll.a (mingw), RV4410.lib (MSVC),
# RV4410.dll.debug; and ${ODU_IMPORT_DEF}, the definition file both
# import libraries are made from.

find_program(ODU_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(ODU_WINDOWS_MACHINE i386:x86-64)
else()
  set(ODU_WINDOWS_MACHINE i386)
endif()
set(ODU_IMPORT_DEF ${CMAKE_BINARY_DIR}/import/RV4410.def)
# Debug builds keep their debug information in place.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ODU_SPLIT_DEBUG OFF)
else()
  set(ODU_SPLIT_DEBUG ON)
endif()

# CMake passes a target's VERSION to the linker as the PE image version.
set_target_properties(RV4410 PROPERTIES
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

# The debug information to FILE.debug, the file stripped and pointed at it
# (gdb looks for the named file beside it).
function(odu_split_debug target)
  if(ODU_SPLIT_DEBUG)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
        $<TARGET_FILE_NAME:${target}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-all
        --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
        $<TARGET_FILE_NAME:${target}>
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
      VERBATIM)
  endif()
endfunction()

# The linker's import library of a --kill-at DLL names the undecorated
# symbols, which no host asks for: it is made again from the decorated
# definition file (-k: the DLL's names are the undecorated ones). This runs
# before the strip, which takes the symbols the definition file is read from.
add_custom_command(TARGET RV4410 POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLL=$<TARGET_FILE:RV4410>
    -DDEF=${PROJECT_SOURCE_DIR}/src/win32/RV4410.def -DOUT=${ODU_IMPORT_DEF}
    -P ${PROJECT_SOURCE_DIR}/cmake/decorated_def.cmake
  COMMAND ${CMAKE_DLLTOOL} -k -d ${ODU_IMPORT_DEF} -D RV4410.dll
    -l $<TARGET_LINKER_FILE:RV4410>
  COMMAND ${ODU_LLVM_DLLTOOL} -m ${ODU_WINDOWS_MACHINE} -k
    -d ${ODU_IMPORT_DEF} -D RV4410.dll -l $<TARGET_FILE_DIR:RV4410>/RV4410.lib
  BYPRODUCTS ${ODU_IMPORT_DEF}
  VERBATIM)
odu_split_debug(RV4410)
