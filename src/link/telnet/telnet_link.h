// The network link: a TCP stream with a read-ahead buffer that the console
// cannot tell from the stream itself, and the Telnet receive processor that
// answers the unit's negotiation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/link.h"
#include "link/low_speed_watch.h"
#include "link/telnet/protocol_rx.h"
#include "platform/services.h"

namespace rv4410 {

class TelnetLink final : public WatchedLink, private TelnetReplySink {
 public:
  // sendTimeoutMs bounds each wait for room to send.
  // The services must outlive the link; their connector is looked up at
  // each connect.
  TelnetLink(const platform::Services& services, ByteTap& tap,
             int sendTimeoutMs, LowSpeedLimit lowSpeed = {});
  ~TelnetLink() override;

  Result Connect(const char* host, uint16_t port, int timeoutMs);
  bool IsOpen() const { return stream_ != nullptr; }

  // At most 254 characters; no byte 255, which Telnet would take as a
  // command.
  Result SendLine(const char* text, int byteTimeoutMs) override;
  Result PeekRun(ByteRun* run, int timeoutMs) override;
  void Consume(size_t count) override;
  Result PeerAddress(std::string* address) override;
  void Close() override;

  // Bytes receivable at once, buffered ones included.
  Result Available(size_t* count);

 private:
  // One receive: buffered bytes first, else one bounded stream receive.
  // *received is 0 when the peer closed.
  Result Receive(void* buffer, size_t size, int timeoutMs, size_t* received);
  // One bounded stream receive into the empty buffer; *received is 0 when
  // the peer closed.
  Result Fill(int timeoutMs, size_t* received);
  Result Send(const void* data, size_t size);
  // The stream's result, a reset remembered.
  Result Noted(Result r) {
    if (r == err::kWsaConnReset) reset_ = true;
    return r;
  }
  void SendReply(const uint8_t* bytes, size_t size) override;

  static constexpr size_t kReadAhead = 65536;
  // A unit's whole negotiation takes a handful of answers; more between two
  // lines only feeds a unit that asks forever.
  static constexpr int kMaxAnswersPerLine = 64;
  const platform::Services& services_;
  ByteTap& tap_;
  const int sendTimeoutMs_;
  // Null while not connected.
  std::unique_ptr<platform::TcpStream> stream_;
  CProtocolRx protocolRx_;
  // Inline, not behind a pointer: the link itself lives on the heap.
  uint8_t buffer_[kReadAhead];
  size_t begin_ = 0;
  size_t end_ = 0;
  // Answers sent since the last line; the failure of one that could not go.
  int answers_ = 0;
  Result answerFailure_ = 0;
  bool reset_ = false;
};

}  // namespace rv4410
