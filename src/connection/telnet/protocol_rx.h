// The Telnet receive processor: watches every received byte and answers the
// unit's option negotiation through a sink. It never changes the stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rv4410 {

class TelnetReplySink {
 public:
  virtual ~TelnetReplySink() = default;
  // One reply, sent as one send on the connection.
  virtual void SendReply(const uint8_t* bytes, size_t size) = 0;
};

class CProtocolRx {
 public:
  virtual ~CProtocolRx() = default;
  void ProcessByte(TelnetReplySink& sink, uint8_t byte);
};

}  // namespace rv4410
