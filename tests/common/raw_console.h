// A raw client of the simulated unit's console: a loopback TCP socket or
// the slave side of its pty, with the bytes exactly as the unit sends them
// (Telnet commands, CR LF and prompts included). Every wait is bounded, so
// a unit that stops answering fails the test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace odusim::testing {

class RawConsole {
 public:
  static constexpr int kWaitMs = 5000;

  static std::unique_ptr<RawConsole> Tcp(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
        0) {
      ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<RawConsole>(new RawConsole(fd));
  }

  // Raw mode, so that this side's line discipline neither echoes nor
  // translates.
  static std::unique_ptr<RawConsole> Pty(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    termios tio;
    if (::tcgetattr(fd, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(fd, TCSANOW, &tio);
    }
    return std::unique_ptr<RawConsole>(new RawConsole(fd));
  }

  ~RawConsole() { ::close(fd_); }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The bytes up to and including the first `text`; the rest stays for the
  // next read. Without it in time, what came, with a note that makes a
  // comparison fail readably.
  std::string ReadThrough(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      const size_t at = buffer_.find(text);
      if (at != std::string::npos) {
        std::string out = buffer_.substr(0, at + text.size());
        buffer_.erase(0, at + text.size());
        return out;
      }
      if (!Fill(deadline)) {
        std::string out = buffer_ + "<<no \"" + text + "\">>";
        buffer_.clear();
        return out;
      }
    }
  }

  // Exactly n bytes, or what came before the wait ran out.
  std::string ReadCount(size_t n) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (buffer_.size() < n && Fill(deadline)) {
    }
    std::string out = buffer_.substr(0, n);
    buffer_.erase(0, out.size());
    return out;
  }

  // What the first read returns: the bytes of the unit's first write, when
  // nothing else was pending.
  std::string ReadOnce() {
    if (buffer_.empty())
      Fill(Clock::now() + std::chrono::milliseconds(kWaitMs));
    std::string out;
    out.swap(buffer_);
    return out;
  }

  // Whether the unit closes the connection (anything still sent is read
  // and dropped).
  bool Closed() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Fill(deadline)) buffer_.clear();
    return eof_;
  }

  // The Telnet login as the library does it; the text up to "ODU> ".
  std::string Login(const std::string& password) {
    std::string out = ReadThrough("molva login: ");
    Send("odu\n");
    out += ReadThrough("PASSWORD\t: ");
    Send(password + "\n");
    return out + ReadThrough("ODU> ");
  }

  // One command on a logged-in console: the reply after the echo, prompt
  // included. The echo must be the line with CR LF, first.
  std::string Command(const std::string& line, std::string* echo = nullptr) {
    Send(line + "\n");
    std::string seen = ReadThrough(line + "\r\n");
    if (echo) *echo = seen;
    return ReadThrough("ODU> ");
  }

 private:
  using Clock = std::chrono::steady_clock;

  explicit RawConsole(int fd) : fd_(fd) {}

  bool Fill(Clock::time_point deadline) {
    if (eof_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - Clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace odusim::testing
