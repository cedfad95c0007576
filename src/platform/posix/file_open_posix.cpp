// Exclusive read-only open: flock stands in for Windows' share mode 0, so a
// program that holds the image locked makes the open fail with 32.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_open.h"

namespace rv4410::platform {

namespace {

using err::kCantResolveFilename;
using err::kFilenameTooLong;
using err::kGenFailure;
using err::kIoDevice;
using err::kLockViolation;
using err::kTooManyOpenFiles;

// Tells a missing file from a missing folder. "a.bin" has no slash and counts as lying in the
// current folder; "/a.bin" is checked against "/", and "/x/a.bin" against "/x".
bool ParentIsFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT does not say which part of the path is missing, so the parent is looked at afterwards: a
// present folder gives 2, an absent one 3.
Result FromErrno(int error, const char* path) {
  switch (error) {
    case ENOENT:
      return ParentIsFolder(path) ? err::kFileNotFound : err::kPathNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return err::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENAMETOOLONG:
      return kFilenameTooLong;
    case ELOOP:
      return kCantResolveFilename;
    case ENOMEM:
      return err::kNotEnoughMemory;
    case EIO:
      return kIoDevice;
    default:
      return kGenFailure;
  }
}

}  // namespace

// Opens, checks the type, then locks. handle_ is set only after all three succeed, so a failed
// Open leaves the object closed, and a file held before the call is released in any case.
Result ExclusiveReadFile::Open(const char* path) {
  Close();
  if (!path || !*path) return err::kPathNotFound;
  // O_NONBLOCK: a FIFO must not hold the open; only regular files pass.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FromErrno(errno, path);
  struct stat st {};
  // A folder can be opened for reading without an error, so the type has to be checked. Asking the
  // descriptor, not the path, makes the answer hold for the very file that was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return err::kAccessDenied;
  }
  for (;;) {
    // LOCK_NB returns at once when another open holds the lock, where a plain request would wait
    // for its release.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? err::kSharingViolation : kLockViolation;
  }
  handle_ = fd;
  return 0;
}

Result ExclusiveReadFile::Read(void* buffer, size_t size, size_t* received) {
  *received = 0;
  if (handle_ == kClosed) return err::kInvalidHandle;
  char* out = static_cast<char*>(buffer);
  // One read may return less than asked, so the loop goes on until the buffer is full or a read
  // gives 0, the end of the file. After an error *received still counts the bytes already stored.
  while (*received < size) {
    ssize_t n =
        ::read(static_cast<int>(handle_), out + *received, size - *received);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EIO ? kIoDevice : kGenFailure;
    }
    *received += static_cast<size_t>(n);
  }
  return 0;
}

Result ExclusiveReadFile::Size(uint64_t* size) {
  *size = 0;
  if (handle_ == kClosed) return err::kInvalidHandle;
  // Asking the descriptor leaves the read position where it is, so Size may be called between
  // reads.
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return kGenFailure;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

void ExclusiveReadFile::Close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));  // drops flock
  handle_ = kClosed;
}

}  // namespace rv4410::platform
