// What a Telnet client sends, taken apart byte by byte: data bytes, and the
// commands, negotiations and subnegotiations between them. It does no I/O
// and answers nothing; the event loop decides what each event means.
#pragma once

#include <cstdint>
#include <string>

namespace odusim {

namespace telnet {
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kEraseLine = 248;
inline constexpr uint8_t kEraseChar = 247;
inline constexpr uint8_t kAreYouThere = 246;
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kTerminalType = 24;
}  // namespace telnet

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
