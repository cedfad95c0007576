// The network connection's socket: the platform socket, a read-ahead buffer
// that the engine cannot tell from the socket itself, and the Telnet
// receive processor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "connection/telnet/protocol_rx.h"
#include "platform/tcp_socket.h"

namespace rv4410 {

class COduSocket : public TelnetReplySink {
 public:
  ~COduSocket() override = default;

  Result Connect(const char* host, uint16_t port, int timeoutMs);
  // One receive: buffered bytes first, else one bounded socket receive.
  // *received is 0 when the peer closed.
  Result Receive(void* buffer, size_t size, int timeoutMs, size_t* received);
  // The next buffered byte without a system call; false when none is.
  bool TakeBuffered(uint8_t* byte) {
    if (begin_ == end_) return false;
    *byte = buffer_[begin_++];
    return true;
  }
  Result Send(const void* data, size_t size);
  // Bytes receivable at once, buffered ones included.
  Result Available(size_t* count);
  Result PeerAddress(std::string* address) {
    return socket_.PeerAddress(address);
  }
  void Close();
  bool IsOpen() const { return socket_.IsOpen(); }

  void SendReply(const uint8_t* bytes, size_t size) override;

  void set_send_timeout_ms(int ms) { sendTimeoutMs_ = ms; }

  CProtocolRx protocolRx;

 private:
  static constexpr size_t kReadAhead = 65536;
  platform::TcpSocket socket_;
  uint8_t buffer_[kReadAhead];
  size_t begin_ = 0;
  size_t end_ = 0;
  int sendTimeoutMs_ = 3000;
};

}  // namespace rv4410
