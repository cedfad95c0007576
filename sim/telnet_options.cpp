#include "sim/telnet_options.h"

#include "sim/telnet_rx.h"

namespace odusim {

using namespace telnet;

namespace {

std::string Send(uint8_t verb, uint8_t option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(verb),
                     static_cast<char>(option)};
}

}  // namespace

// An acknowledgement of the unit's own offer needs no answer (RFC 1143), nor
// does a DO for what is on already; only a DO after a WONT is granted anew.
std::string TelnetOptions::Enable(Side* side, uint8_t option) {
  const Side was = *side;
  *side = Side::kOn;
  return was == Side::kOff ? Send(kWill, option) : std::string();
}

std::string TelnetOptions::Answer(uint8_t verb, uint8_t option) {
  switch (verb) {
    case kWill:
      // The unit asked for the terminal type; any other offer is refused.
      return option == kTerminalType ? std::string() : Send(kDont, option);
    case kDo:
      if (option == kEcho) {
        echoTaken_ = true;
        return Enable(&echo_, option);
      }
      if (option == kSuppressGoAhead) return Enable(&suppressGoAhead_, option);
      return Send(kWont, option);
    case kDont:
      if (option == kEcho && echo_ != Side::kOff) {
        echo_ = Side::kOff;
        return Send(kWont, option);
      }
      // A refused offer goes quietly: the library refuses SUPPRESS-GO-AHEAD
      // whenever a negotiation storm withdraws it, and must hear nothing.
      if (option == kSuppressGoAhead) {
        const Side was = suppressGoAhead_;
        suppressGoAhead_ = Side::kOff;
        if (was == Side::kOn) return Send(kWont, option);
      }
      return {};
    default:  // WONT: nothing of the client's is on
      return {};
  }
}

// Character at a time takes both options (RFC 858). A client that never
// took the echo keeps the line echo, even after refusing the offer: Python's
// telnetlib refuses every option and still reads the echo.
TelnetOptions::Echo TelnetOptions::echo() const {
  if (echo_ == Side::kOn && suppressGoAhead_ == Side::kOn)
    return Echo::kCharacter;
  if (echo_ == Side::kOff && echoTaken_) return Echo::kNone;
  return Echo::kLine;
}

}  // namespace odusim
