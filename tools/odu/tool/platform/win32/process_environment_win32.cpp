// The process environment block, which the library reads too (not the C
// runtime's copy).
#include <windows.h>

#include <algorithm>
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

bool ReadFileStart(const std::string& path, size_t most, FileKind* kind,
                   std::string* bytes) {
  bytes->clear();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    *kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                ? FileKind::kMissing
                : FileKind::kOther;
    // Devices (NUL, COM1, pipes) may have no attributes: told below.
    if (*kind == FileKind::kMissing) return false;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *kind = FileKind::kDirectory;
    return false;
  }
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // A pipe or a device is refused before the first read, which could wait.
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      *kind = FileKind::kRegular;
      break;
    case FILE_TYPE_PIPE:
      *kind = FileKind::kPipe;
      break;
    case FILE_TYPE_CHAR:
      *kind = FileKind::kDevice;
      break;
    default:
      *kind = FileKind::kOther;
  }
  if (*kind != FileKind::kRegular) {
    CloseHandle(file);
    return false;
  }
  bytes->resize(most);
  size_t got = 0;
  bool ok = true;
  while (got < most) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(most - got, 1 << 20));
    if (!::ReadFile(file, &(*bytes)[got], ask, &n, nullptr)) {
      ok = false;
      break;
    }
    if (n == 0) break;
    got += n;
  }
  CloseHandle(file);
  bytes->resize(got);
  return ok;
}

}  // namespace odu
