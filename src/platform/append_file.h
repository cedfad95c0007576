// A file that is only ever appended to, by whole records: each Append lands
// in one piece at the end of the file, also when other connections or other
// processes append to the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rv4410::platform {

class AppendSink {
 public:
  virtual ~AppendSink() = default;
  // One write of all the bytes; failures are dropped (a transcript must
  // never change what the library answers).
  virtual void Append(const char* data, size_t size) = 0;
};

class AppendFile final : public AppendSink {
 public:
  AppendFile() = default;
  ~AppendFile() override;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens or creates the file; false when it cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return handle_ != kClosed; }
  void Append(const char* data, size_t size) override;
  void Close();

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

// The host's files, as far as the library writes them.
class Files {
 public:
  virtual ~Files() = default;
  // Null when the file cannot be opened or created.
  virtual std::unique_ptr<AppendSink> OpenForAppend(
      const std::string& path) = 0;
};

Files& SystemFiles();

}  // namespace rv4410::platform
