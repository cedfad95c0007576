// The process environment block, not the C runtime's copy of it: a host
// that calls SetEnvironmentVariable before odu_Open is seen at once.
#include <windows.h>

#include <vector>

#include "platform/environment.h"

namespace rv4410 {

std::optional<std::string> EnvironmentValue(const char* name) {
  std::vector<char> buffer(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableA(name, buffer.data(),
                                            static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // Too small: n is the size needed, terminator included. Another thread
    // may grow the value in between, hence the loop.
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n);
  }
}

}  // namespace rv4410
