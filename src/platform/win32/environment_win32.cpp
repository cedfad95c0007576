// The process environment block, not the C runtime's copy of it: a host
// that calls SetEnvironmentVariable before odu_Open is seen.
#include <windows.h>

#include <vector>

#include "platform/environment.h"

namespace rv4410::platform {

namespace {

class Win32Environment final : public Environment {
 public:
  bool Lookup(const char* name, std::string* value) const override {
    std::vector<char> buffer(256);
    for (;;) {
      SetLastError(0);
      const DWORD n = GetEnvironmentVariableA(
          name, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value->clear();  // set, and empty
        return true;
      }
      if (n < buffer.size()) {
        value->assign(buffer.data(), n);
        return true;
      }
      buffer.resize(n);  // n counts the terminating zero here
    }
  }
};

}  // namespace

Environment& SystemEnvironment() {
  static Win32Environment* const environment = new Win32Environment;
  return *environment;
}

}  // namespace rv4410::platform
