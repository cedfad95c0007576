// The process environment block, which the library reads too (not the C
// runtime's copy).
#include <windows.h>

#include <vector>

#include "host_system.h"
#include "process_environment.h"

namespace odu {

std::optional<std::string> GetVariable(const char* name) {
  std::vector<char> buffer(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableA(name, buffer.data(),
                                            static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n);
  }
}

void SetVariable(const char* name, const std::string& value) {
  SetEnvironmentVariableA(name, value.c_str());
}

// Access lists decide who reads a file on Windows; the tool does not judge
// them.
bool OthersCanRead(const std::string&) { return false; }

}  // namespace odu
