// A bare client of a unit's console on loopback, the plain side the bench
// programs measure the library against.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "loopback.h"

namespace bench {

// Login, then one command at a time whose bytes it reads up to the prompt.
// Telnet negotiation from the unit is left unanswered.
class RawConsole {
 public:
  RawConsole(uint16_t port, const std::string& password)
      : fd_(ConnectLoopback(port)) {
    ReadUntil("login: ");
    Send("odu\n");
    ReadUntil(": ");
    Send(password + "\n");
    ReadUntil("ODU> ");
  }
  ~RawConsole() {
    Send("LOGOUT\n");
    ::close(fd_);
  }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

  void Send(const std::string& text) { SendAll(fd_, text.data(), text.size()); }

  // Reads up to the prompt in chunks of at most `size` bytes; `chunk`
  // takes each as it comes. The count of bytes read.
  template <class Chunk>
  size_t ReadReply(char* buffer, size_t size, Chunk&& chunk) {
    size_t total = 0;
    char last[5] = {};
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) Fail("raw read: unit silent");
      const ssize_t r = ::recv(fd_, buffer, size, 0);
      if (r <= 0) Fail("raw read: connection closed");
      const size_t n = static_cast<size_t>(r);
      chunk(buffer, n);
      total += n;
      // The prompt's five bytes may arrive split.
      if (n >= 5) {
        std::memcpy(last, buffer + n - 5, 5);
      } else {
        std::memmove(last, last + n, 5 - n);
        std::memcpy(last + 5 - n, buffer, n);
      }
      if (std::memcmp(last, "ODU> ", 5) == 0) return total;
    }
  }

  // Reads until the bytes received end with `tail`; returns their count.
  // With `capture`, every byte read is appended to it as well.
  size_t ReadUntil(const char* tail, std::string* capture = nullptr) {
    const size_t n = std::strlen(tail);
    std::string got;
    char buffer[65536];
    size_t total = 0;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) Fail("raw read: unit silent");
      const ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
      if (r <= 0) Fail("raw read: connection closed");
      if (capture) capture->append(buffer, static_cast<size_t>(r));
      // Keep only what the tail test needs, plus the count.
      got.append(buffer, static_cast<size_t>(r));
      total += static_cast<size_t>(r);
      if (got.size() > 64) got.erase(0, got.size() - 64);
      if (got.size() >= n && got.compare(got.size() - n, n, tail) == 0)
        return total;
    }
  }

 private:
  int fd_;
};

}  // namespace bench
