// Exclusive read-only open: share mode 0, so the open fails with 32 while
// another program holds the file, and nobody opens it while we read.
#include <windows.h>

#include "platform/file_open.h"

namespace rv4410::platform {

// The previous file is closed first, so a failed open, a null path included, leaves the object
// closed.
Result ExclusiveReadFile::Open(const char* path) {
  Close();
  if (!path) return err::kPathNotFound;
  HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  handle_ = reinterpret_cast<intptr_t>(file);
  return 0;
}

Result ExclusiveReadFile::Read(void* buffer, size_t size, size_t* received) {
  *received = 0;
  if (handle_ == kClosed) return err::kInvalidHandle;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  char* out = static_cast<char*>(buffer);
  // Loops until size bytes are in or the file ends. ReadFile takes a DWORD count, so a request for
  // 0x18000000 bytes goes as 0x10000000 and then 0x8000000.
  while (*received < size) {
    const size_t left = size - *received;
    DWORD want = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file, out + *received, want, &got, nullptr))
      return GetLastError();
    // A successful read of zero bytes is the end of the file: the result is still 0, and only
    // *received below size tells the caller.
    if (got == 0) break;
    *received += got;
  }
  return 0;
}

Result ExclusiveReadFile::Size(uint64_t* size) {
  *size = 0;
  if (handle_ == kClosed) return err::kInvalidHandle;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &length))
    return GetLastError();
  *size = static_cast<uint64_t>(length.QuadPart);
  return 0;
}

void ExclusiveReadFile::Close() {
  if (handle_ != kClosed) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  // With kClosed set, a repeated Close does not close the handle twice.
  handle_ = kClosed;
}

}  // namespace rv4410::platform
