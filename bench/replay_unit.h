// A unit on loopback that replays captured bytes: what remains of a
// download from it is the reading itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback.h"

namespace bench {

// A unit that formats nothing: it logs anyone in and answers one command
// with bytes captured from a simulated unit, echo included, and any other
// with its echo and the prompt. `reply` must outlive it.
class ReplayUnit {
 public:
  ReplayUnit(std::string command, const std::string& reply)
      : command_(std::move(command)), reply_(reply) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
        ::listen(listen_, 4) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      Fail("replay unit: listen");
    port_ = ntohs(a.sin_port);
  }
  ~ReplayUnit() {
    for (std::thread& t : sessions_) t.join();
    ::close(listen_);
  }

  uint16_t port() const { return port_; }

  // Serves the next connection on a thread of its own until it closes.
  void AcceptOne() {
    std::thread accepting([this] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) Fail("replay unit: accept");
      Serve(fd);
      ::close(fd);
    });
    sessions_.push_back(std::move(accepting));
  }

 private:
  static bool ReadCommand(int fd, std::string* line) {
    line->clear();
    for (char c;;) {
      if (::recv(fd, &c, 1, 0) != 1) return false;
      if (c == '\n') return true;
      line->push_back(c);
    }
  }

  static void Say(int fd, const std::string& text) {
    SendAll(fd, text.data(), text.size());
  }

  void Serve(int fd) const {
    std::string line;
    Say(fd, "replay unit\r\nmolva login: ");
    if (!ReadCommand(fd, &line)) return;
    Say(fd, line + "\r\nPASSWORD\t: ");
    if (!ReadCommand(fd, &line)) return;
    Say(fd, std::string(line.size(), '*') + "\r\n\r\nODU> ");
    while (ReadCommand(fd, &line) && line != "LOGOUT") {
      if (line == command_)
        Say(fd, reply_);
      else
        Say(fd, line + "\r\nODU> ");
    }
  }

  const std::string command_;
  const std::string& reply_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::vector<std::thread> sessions_;
};

}  // namespace bench
