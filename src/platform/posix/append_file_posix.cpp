#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/append_file.h"

namespace rv4410::platform {

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
  Close();
  int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

void AppendFile::Append(const char* data, size_t size) {
  if (!IsOpen()) return;
  // O_APPEND makes each write land whole at the current end; a short write
  // (disk full, signal) is continued rather than lost.
  while (size > 0) {
    ssize_t n = ::write(static_cast<int>(handle_), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void AppendFile::Close() {
  if (!IsOpen()) return;
  ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

}  // namespace rv4410::platform
