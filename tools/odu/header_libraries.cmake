# The header-only libraries of the tool, one target each, so that a source
# sees only the ones its target names: each costs seconds a file.
#   odu_json_headers  nlohmann json
#   odu_cli11_headers CLI11 (the command line only)
#   odu_toml_headers  toml++ (the units file only)
if(TARGET odu_json_headers)
  return()
endif()

# The tool's sources in batches of files compiled as one: the header-only
# libraries are parsed, and their inline code generated, once a batch
# rather than once a file, most of what compiling the tool costs; the
# headers that most of a target's files include, precompiled. OFF compiles
# each file alone, which shows an include that a file lacks.
option(ODU_TOOL_BATCHES "compile the tool's sources in batches" ON)
function(odu_compile_in_batches target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" PRECOMPILED)
  if(NOT ODU_TOOL_BATCHES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE 8)
  if(arg_PRECOMPILED)
    target_precompile_headers(${target} PRIVATE ${arg_PRECOMPILED})
  endif()
endfunction()

add_library(odu_json_headers INTERFACE)
add_library(odu_cli11_headers INTERFACE)
add_library(odu_toml_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # The build machine's headers, each in a folder of its own: the rest of
  # its /usr/include would shadow the cross compiler's C library headers.
  foreach(entry json:nlohmann/json.hpp cli11:CLI/CLI.hpp toml:toml++/toml.h)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 header)
    get_filename_component(folder ${header} DIRECTORY)
    set(root ${CMAKE_BINARY_DIR}/tools/odu/host-headers/${name})
    file(MAKE_DIRECTORY ${root})
    find_path(ODU_${folder}_ROOT ${header} NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(CREATE_LINK ${ODU_${folder}_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(odu_${name}_headers SYSTEM INTERFACE ${root})
  endforeach()
  return()
endif()
find_package(nlohmann_json 3 REQUIRED GLOBAL)
target_link_libraries(odu_json_headers INTERFACE nlohmann_json::nlohmann_json)
find_package(CLI11 CONFIG QUIET GLOBAL)
if(TARGET CLI11::CLI11)
  target_link_libraries(odu_cli11_headers INTERFACE CLI11::CLI11)
endif()
# toml++ header-only, as in the cross builds: its shared library would be
# one more for every run to map, for the one file that reads the units.
