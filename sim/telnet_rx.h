// What a Telnet client sends, taken apart byte by byte: data bytes, and the
// commands, negotiations and subnegotiations between them. It does no I/O
// and answers nothing; the event loop decides what each event means.
#pragma once

#include <cstdint>
#include <string>

#include "link/telnet/telnet_codes.h"

namespace odusim {

namespace telnet = ::rv4410::telnet;

struct TelnetEvent {
  enum class Kind {
    kNone,            // the byte belongs to a command still arriving
    kData,            // `code` is a data byte (IAC IAC gives 255)
    kCommand,         // IAC and `code`, which is no negotiation nor SB
    kNegotiation,     // IAC, `code` (WILL, WONT, DO, DONT) and `option`
    kSubnegotiation,  // IAC SB `option` ... IAC SE
  };
  Kind kind = Kind::kNone;
  uint8_t code = 0;
  uint8_t option = 0;
  // The command's bytes as received, for the transcript; a long
  // subnegotiation is cut at kMaxRaw. Empty for data.
  std::string raw;
};

class TelnetRx {
 public:
  static constexpr size_t kMaxRaw = 256;

  TelnetEvent Feed(uint8_t byte);

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };

  TelnetEvent Done(TelnetEvent::Kind kind, uint8_t code);
  void Keep(uint8_t byte);

  State state_ = State::kData;
  std::string raw_;
};

}  // namespace odusim
