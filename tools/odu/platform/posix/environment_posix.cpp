#include <sys/stat.h>

#include <cstdlib>

#include "platform.h"

namespace odu {

void SetLibrarySetting(const std::string& name, const std::string& value,
                       bool overwrite) {
  ::setenv(name.c_str(), value.c_str(), overwrite ? 1 : 0);
}

bool OthersCanRead(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace odu
