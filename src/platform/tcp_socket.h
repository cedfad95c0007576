// Blocking TCP client socket with bounded waits. Every failure is a Windows
// Sockets number, whichever OS is underneath; each call's result is that
// call's own, never a last-error value left over from an earlier one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"

namespace rv4410::platform {

// A connected stream; destroying it closes it.
class TcpStream {
 public:
  virtual ~TcpStream() = default;
  // Waits up to timeoutMs for data; *received is 0 when the peer closed.
  virtual Result Receive(void* buffer, size_t size, int timeoutMs,
                         size_t* received) = 0;
  // Sends all bytes (each wait for buffer space bounded by timeoutMs).
  virtual Result Send(const void* data, size_t size, int timeoutMs) = 0;
  // Bytes that can be received at once.
  virtual Result Available(size_t* count) = 0;
  // The peer's address as dotted text.
  virtual Result PeerAddress(std::string* address) = 0;
};

class TcpConnector {
 public:
  virtual ~TcpConnector() = default;
  // Resolves host (dotted IPv4 or a name) and connects within timeoutMs;
  // on failure *stream is left empty.
  virtual Result Connect(const char* host, uint16_t port, int timeoutMs,
                         std::unique_ptr<TcpStream>* stream) = 0;
};

// The OS's socket.
class TcpSocket final : public TcpStream {
 public:
  TcpSocket();
  ~TcpSocket() override;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  Result Connect(const char* host, uint16_t port, int timeoutMs);
  Result Receive(void* buffer, size_t size, int timeoutMs,
                 size_t* received) override;
  Result Send(const void* data, size_t size, int timeoutMs) override;
  Result Available(size_t* count) override;
  Result PeerAddress(std::string* address) override;
  void Close();
  bool IsOpen() const;

 private:
  intptr_t handle_;
};

TcpConnector& SystemTcpConnector();

}  // namespace rv4410::platform
