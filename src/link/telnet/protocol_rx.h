// The Telnet receive processor: watches every received byte and answers the
// unit's option negotiation through a sink. It never changes the stream and
// never opens a negotiation of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/telnet/telnet_codes.h"

namespace rv4410 {

class TelnetReplySink {
 public:
  virtual ~TelnetReplySink() = default;
  // One reply, sent as one send on the connection.
  virtual void SendReply(const uint8_t* bytes, size_t size) = 0;
};

class CProtocolRx {
 public:
  // Consumer of the bytes that arrive in the data state.
  using DataHandler = void (CProtocolRx::*)(TelnetReplySink& sink,
                                            uint8_t byte);
  using NegotiationHandler = void (CProtocolRx::*)(TelnetReplySink& sink,
                                                   uint8_t command,
                                                   uint8_t option);

  struct TelnetOptionEntry {
    uint32_t code;  // 256 marks the default row: no option byte matches it
    NegotiationHandler onNegotiation;
    DataHandler onSubnegotiation;  // null: the subnegotiation is ignored
  };

  struct TerminalTypeEntry {
    const char* name;
    DataHandler onData;
  };

  virtual ~CProtocolRx() = default;

  void ProcessByte(TelnetReplySink& sink, uint8_t byte) {
    if (!PassesThrough(byte)) Dispatch(sink, byte);
  }
  // As ProcessByte for each byte in turn; plain data between commands is
  // skipped over in one search.
  void ProcessRun(TelnetReplySink& sink, const uint8_t* bytes, size_t size);
  // True when the byte is data that no handler reads, so that handing it to
  // ProcessByte would do nothing.
  bool PassesThrough(uint8_t byte) const {
    return ignoringData_ && byte != telnet::kIac;
  }

  static const TelnetOptionEntry kOptions[];
  static const TerminalTypeEntry kTerminalTypes[];

 private:
  enum class State { kData, kCommand, kOption };

  void Dispatch(TelnetReplySink& sink, uint8_t byte);
  void Step(TelnetReplySink& sink, uint8_t byte);
  static const TelnetOptionEntry& FindOption(uint8_t code);
  const TerminalTypeEntry& CurrentTerminalType() const;

  void Ignore(TelnetReplySink& sink, uint8_t byte);
  void OnTerminalTypeSubnegotiation(TelnetReplySink& sink, uint8_t byte);

  void OnEchoOption(TelnetReplySink& sink, uint8_t command, uint8_t option);
  void OnSuppressGoAheadOption(TelnetReplySink& sink, uint8_t command,
                               uint8_t option);
  void OnTerminalTypeOption(TelnetReplySink& sink, uint8_t command,
                            uint8_t option);
  void OnOtherOption(TelnetReplySink& sink, uint8_t command, uint8_t option);

  static void Reply(TelnetReplySink& sink, uint8_t command, uint8_t option);

  State state_ = State::kData;
  uint8_t pendingCommand_ = telnet::kSb;
  DataHandler dataHandler_ = &CProtocolRx::Ignore;
  int terminalTypePosition_ = 0;
  // In the data state with the Ignore handler: kept by Dispatch, the only
  // place that changes either.
  bool ignoringData_ = true;
};

}  // namespace rv4410
