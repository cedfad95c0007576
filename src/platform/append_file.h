// A file that is only ever appended to, by whole records: each Append lands
// in one piece at the end of the file, also when other connections or other
// processes append to the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rv4410::platform {

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens or creates the file; false when it cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return handle_ != kClosed; }
  // One write of all the bytes; failures are dropped (a transcript must
  // never change what the library answers).
  void Append(const char* data, size_t size);
  void Close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

}  // namespace rv4410::platform
