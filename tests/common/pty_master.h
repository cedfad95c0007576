// The master side of a fresh pty, driven by the test itself; `slave` is the
// device the code under test opens.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace test_support {

struct PtyMaster {
  PtyMaster() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master);
    ::unlockpt(master);
    slave = ::ptsname(master);
  }
  ~PtyMaster() {
    if (master >= 0) ::close(master);
  }
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;

  // What the other side wrote, up to `want` bytes; each wait bounded.
  std::string ReadMaster(size_t want) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buffer[256];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  int master = -1;
  std::string slave;
};

}  // namespace test_support
