// The unit's answers to a Telnet client's option negotiation, and the echo
// that follows from what the client agreed to. The unit offers ECHO and
// SUPPRESS-GO-AHEAD on connecting. The library accepts neither offer by
// answering it, so it keeps the whole-line echo it reads back; a person's
// client takes both and gets each character echoed as it is typed.
#pragma once

#include <cstdint>
#include <string>

namespace odusim {

class TelnetOptions {
 public:
  enum class Echo {
    kLine,       // each received line echoed whole, CR LF for its end
    kCharacter,  // each character as it arrives, with rub-out
    kNone,       // the client echoes locally
  };

  // The bytes to send for a received IAC verb option; empty for none.
  std::string Answer(uint8_t verb, uint8_t option);
  Echo echo() const;

 private:
  // One of the unit's own options, from its offer on connecting.
  enum class Side { kOffered, kOn, kOff };

  std::string Enable(Side* side, uint8_t option);

  Side echo_ = Side::kOffered;
  Side suppressGoAhead_ = Side::kOffered;
  bool echoTaken_ = false;  // the client had the unit's echo on
};

}  // namespace odusim
