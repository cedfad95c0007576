// A host file opened for reading only and held exclusively while open, so
// that nobody changes it under the reader. Failures are Windows system error
// numbers on every OS (2 missing file, 3 missing folder, 5 access denied, 32
// held by another program).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result.h"

namespace rv4410::platform {

class ExclusiveReadFile {
 public:
  ExclusiveReadFile() = default;
  ~ExclusiveReadFile() { Close(); }
  ExclusiveReadFile(const ExclusiveReadFile&) = delete;
  ExclusiveReadFile& operator=(const ExclusiveReadFile&) = delete;

  Result Open(const char* path);
  // Reads up to size bytes; *received below size only at the end of the file.
  Result Read(void* buffer, size_t size, size_t* received);
  // The file's length in bytes.
  Result Size(uint64_t* size);
  void Close();
  bool IsOpen() const { return handle_ != kClosed; }

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

}  // namespace rv4410::platform
