/*
 * Reads and sets environment variables through the C library, tells whether a file's mode lets
 * group or others read it, and reads the start of a regular file without waiting on a pipe or
 * device.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host_system.h"
#include "process_environment.h"

namespace odu {

std::optional<std::string> GetVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

void SetVariable(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
}

bool OthersCanRead(const std::string& path) {
  struct stat info {};
  // A path that cannot be examined, a missing one included, counts as not readable by others.
  if (::stat(path.c_str(), &info) != 0) return false;
  return (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileKind::kPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

}  // namespace

bool ReadFileStart(const std::string& path, size_t most, FileKind* kind,
                   std::string* bytes) {
  bytes->clear();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    *kind = errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing
                                                : FileKind::kOther;
    return false;
  }
  *kind = KindOf(info.st_mode);
  if (*kind != FileKind::kRegular) return false;
  // Without blocking, and looked at again once open: the path may have
  // been replaced by a FIFO since.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::fstat(fd, &info) != 0 ||
      (*kind = KindOf(info.st_mode)) != FileKind::kRegular) {
    ::close(fd);
    return false;
  }
  // Sized to the limit so that read() fills it in place, then cut to what came: with most = 4096
  // and a 100-byte file, got ends at 100.
  bytes->resize(most);
  size_t got = 0;
  bool ok = true;
  while (got < most) {
    const ssize_t n = ::read(fd, &(*bytes)[got], most - got);
    if (n == 0) break;
    if (n < 0) {
      // A signal came before any data: the same read is tried again.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // After a failed read the bytes that came before it are kept, although the result is false.
  bytes->resize(got);
  return ok;
}

}  // namespace odu
