// The DLL's own string table and version resource. The module is found
// from an address inside it, so the answer is this DLL's whichever module
// calls, and a renamed copy reads its own resources.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/version_record.h"

namespace rv4410::platform {

namespace {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

// The module's path, however long; empty when it cannot be had.
std::string ModulePath(HMODULE module) {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(module, path.data(),
                                 static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) return std::string(path.data(), n);
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

class ResourceVersionRecord : public VersionRecord {
 public:
  bool LoadText(uint32_t id, std::string* text) override {
    char buffer[512];
    int n = LoadStringA(ThisModule(), id, buffer, sizeof buffer);
    if (n <= 0) return false;
    text->assign(buffer, static_cast<size_t>(n));
    return true;
  }

  bool Read() override {
    record_.clear();
    // The library's file is named by its module path with the last three
    // characters replaced by "dll": a copy under another extension is not
    // found and the query answers its default text.
    std::string file = ModulePath(ThisModule());
    if (file.size() < 3) return false;
    file.replace(file.size() - 3, 3, "dll");
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<char> record(size);
    if (!GetFileVersionInfoA(file.c_str(), 0, size, record.data()))
      return false;
    record_ = std::move(record);
    return true;
  }

  bool Value(const std::string& path, std::string* value) override {
    if (record_.empty()) return false;
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(record_.data(), path.c_str(), &text, &length) || !text)
      return false;
    // The length counts characters, the terminating zero included.
    const char* p = static_cast<const char*>(text);
    value->assign(p, length ? strnlen(p, length) : 0);
    return true;
  }

 private:
  std::vector<char> record_;
};

}  // namespace

std::unique_ptr<VersionRecord> OpenLibraryVersionRecord() {
  return std::make_unique<ResourceVersionRecord>();
}

}  // namespace rv4410::platform
