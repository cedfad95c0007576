#include <windows.h>

#include "platform.h"

namespace odu {

// The library reads its settings with GetEnvironmentVariableA, which sees
// the process block that this writes (the C runtime's copy would not do).
void SetLibrarySetting(const std::string& name, const std::string& value,
                       bool overwrite) {
  if (!overwrite && GetEnvironmentVariableA(name.c_str(), nullptr, 0) > 0)
    return;
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

// Access lists decide who reads a file on Windows; the tool does not judge
// them.
bool OthersCanRead(const std::string&) { return false; }

}  // namespace odu
