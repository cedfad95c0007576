// A scripted TCP peer on 127.0.0.1 (ephemeral port), run on its own thread:
// it accepts one connection, plays its script (send bytes, wait for bytes,
// pause, hang up) and records every byte it receives. After the script it
// reads on until the client closes, so a closing "LOGOUT" is recorded too.
// Every wait is bounded, so a broken client cannot hang a test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace rv4410::testing {

class LoopbackPeer {
 public:
  struct Step {
    enum class Kind { kSend, kAwait, kPause, kHangUp } kind;
    std::string bytes;
    int ms = 0;
  };
  static Step Send(std::string bytes) {
    return {Step::Kind::kSend, std::move(bytes)};
  }
  // Until the bytes received since the previous Await contain `text`.
  static Step Await(std::string text) {
    return {Step::Kind::kAwait, std::move(text)};
  }
  static Step Pause(int ms) { return {Step::Kind::kPause, {}, ms}; }
  static Step HangUp() { return {Step::Kind::kHangUp, {}, 0}; }

  // Bound on each wait of the peer; only a broken client reaches it.
  static constexpr int kSafetyMs = 10000;

  explicit LoopbackPeer(std::vector<Step> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackPeer() {
    Join();
    ::close(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  uint16_t port() const { return port_; }

  // Waits for the peer to finish; everything it received.
  const std::string& Received() {
    Join();
    return received_;
  }
  // The Await that was never satisfied, empty when every one was.
  const std::string& MissedAwait() {
    Join();
    return missed_;
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  static bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  // One receive within the safety bound; false when the client has gone.
  bool ReceiveSome(int fd) {
    if (!Readable(fd, kSafetyMs)) return false;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  void Run() {
    if (!Readable(listener_, kSafetyMs)) return;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    size_t cursor = 0;
    bool open = true;
    for (const Step& step : script_) {
      if (!open) break;
      switch (step.kind) {
        case Step::Kind::kSend:
          ::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
          break;
        case Step::Kind::kAwait: {
          size_t at;
          while ((at = received_.find(step.bytes, cursor)) ==
                 std::string::npos) {
            if (!ReceiveSome(fd)) {
              missed_ = step.bytes;
              open = false;
              break;
            }
          }
          if (open) cursor = at + step.bytes.size();
          break;
        }
        case Step::Kind::kPause:
          std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
          break;
        case Step::Kind::kHangUp:
          open = false;
          break;
      }
    }
    if (open)
      while (ReceiveSome(fd)) {
      }
    ::close(fd);
  }

  std::vector<Step> script_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::string received_;
  std::string missed_;
};

// A loopback port that was just free: bound, never listened on, released.
inline uint16_t PortWithNoListener() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace rv4410::testing
