// Blocking TCP client socket with bounded waits. Every failure is a Windows
// Sockets number, whichever OS is underneath; each call's result is that
// call's own, never a last-error value left over from an earlier one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace rv4410::platform {

class TcpSocket {
 public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Resolves host (dotted IPv4 or a name) and connects within timeoutMs.
  Result Connect(const char* host, uint16_t port, int timeoutMs);
  // Waits up to timeoutMs for data; *received is 0 when the peer closed.
  Result Receive(void* buffer, size_t size, int timeoutMs, size_t* received);
  // Sends all bytes (each wait for buffer space bounded by timeoutMs).
  Result Send(const void* data, size_t size, int timeoutMs);
  // Bytes that can be received at once.
  Result Available(size_t* count);
  // The peer's address as dotted text.
  Result PeerAddress(std::string* address);
  void Close();
  bool IsOpen() const;

 private:
  intptr_t handle_;
};

}  // namespace rv4410::platform
