/*
 * Finds the folder of the running program through /proc, and fetches one named entry point from
 * the first module file in a list that exists.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "loadable_module.h"

namespace odu {

std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink() writes no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string program(path, static_cast<size_t>(n));
  return program.substr(0, program.rfind('/'));
}

void* LoadModuleEntry(const std::vector<std::string>& paths, const char* name,
                      std::string* error) {
  error->clear();
  for (const std::string& path : paths) {
    // The first file that exists settles the search: if it fails to load or lacks the entry, later
    // paths are not tried.
    if (::access(path.c_str(), F_OK) != 0) continue;
    // Its own symbols first: the module carries its own copy of the tool.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      *error = ::dlerror();
      return nullptr;
    }
    if (void* entry = ::dlsym(module, name)) return entry;
    *error = path + " has no " + name;
    return nullptr;
  }
  *error = "not found";
  return nullptr;
}

}  // namespace odu
