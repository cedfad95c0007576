// A bare client on a serial console (a pty slave): raw bytes out, bytes in
// up to an expected tail, every wait bounded. It types at the unit as a
// person would, without the library, so that tests can leave the unit in a
// state of their choosing and benches can read a reply at the line's pace.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>

namespace rv4410::testing {

class SerialConsole {
 public:
  explicit SerialConsole(const std::string& device) {
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~SerialConsole() {
    if (fd_ >= 0) ::close(fd_);
  }
  SerialConsole(const SerialConsole&) = delete;
  SerialConsole& operator=(const SerialConsole&) = delete;

  bool ok() const { return fd_ >= 0; }

  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (!Wait(POLLOUT, 5000)) {
        return false;
      }
    }
    return true;
  }

  // Reads until the bytes received end with `tail`, at most timeoutMs
  // without a byte. The count of bytes read, or -1 when the unit went
  // quiet first. Only the last bytes are kept, in tail().
  long ReadUntil(const std::string& tail, int timeoutMs = 5000) {
    std::string last;
    long count = 0;
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        count += n;
        last.append(buffer, static_cast<size_t>(n));
        if (last.size() > 256) last.erase(0, last.size() - 256);
        if (last.size() >= tail.size() &&
            last.compare(last.size() - tail.size(), tail.size(), tail) == 0) {
          tail_ = last;
          return count;
        }
        continue;
      }
      if (!Wait(POLLIN, timeoutMs)) {
        tail_ = last;
        return -1;
      }
    }
  }

  const std::string& tail() const { return tail_; }

  // Logs in on a unit whose console waits for a line, up to the prompt
  // that follows the banner; the count of bytes the unit sent, or -1.
  long LogIn(const std::string& password) {
    long total = 0;
    for (const auto& [line, tail] :
         {std::pair<std::string, std::string>{"", "login: "},
          {"odu", ": "},
          {password, "ODU> "}}) {
      if (!Send(line + "\n")) return -1;
      const long n = ReadUntil(tail);
      if (n < 0) return -1;
      total += n;
    }
    return total;
  }

 private:
  bool Wait(short events, int timeoutMs) {
    pollfd p{fd_, events, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && !(p.revents & POLLNVAL);
  }

  int fd_ = -1;
  std::string tail_;
};

}  // namespace rv4410::testing
