// One console session of the unit: the login dialogue and the commands, fed
// whole received lines, answering with the bytes to send. It does no I/O;
// the transports (Telnet, serial) do the echo and the byte timing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "sim/unit_state.h"

namespace odusim {

struct Chunk {
  Chunk() = default;
  Chunk(std::string bytes, int pauseMs = 0, bool close = false)
      : data(std::move(bytes)), delayMs(pauseMs), closeAfter(close) {}

  std::string data;
  int delayMs = 0;          // pause before this chunk goes out
  bool closeAfter = false;  // the unit drops the connection once it is sent
  bool endless = false;     // after data, filler without line end follows
  std::string traceText;    // shown in the transcript instead, when set
  // Once data is out, replaces it with the next piece of a long reply;
  // false when nothing is left. A unit sends as it formats.
  std::function<bool(std::string*)> more;
};
using Reply = std::vector<Chunk>;

// Replies still to spoil, shared by every console of one unit.
struct FaultBudget {
  int garbage = 0;
  int outOfOrderLog = 0;
  int telnetStormMidReply = 0;
};

class Console {
 public:
  enum class Kind { kTelnet, kSerial };

  Console(Kind kind, SharedUnit* unit, const Options* options,
          FaultBudget* budget);

  // What the unit sends as the client arrives.
  Reply Greeting();
  // One received line, without its line end.
  Reply OnLine(const std::string& line);

  // The next line is a password; the transcript masks it.
  bool ExpectsSecret() const;
  // Whether the last character of a line still being typed belongs to a
  // password, so that its echo is masked in the transcript.
  bool SecretTyped(const std::string& partial) const;
  // The received line as the transcript shows it.
  std::string TraceLine(const std::string& line) const;
  bool loggedIn() const { return state_ == State::kConsole; }

 private:
  enum class State {
    kIdle,       // serial: nobody logged in, no prompt shown
    kShell,      // serial: a "# " shell
    kAwaitUser,  // "molva login: " shown
    kAwaitPassword,
    kConsole,           // "ODU> " shown
    kFirmwarePassword,  // DLFIRM asked "Password: "
    kClosed,
  };

  // The command table and its handlers, in console.cpp.
  struct Commands;

  static bool IsPasswordCommand(const std::string& trimmed);
  Reply Command(const std::string& line);
  Reply CheckPassword(const std::string& line);
  std::string Status();
  Reply LogLines(uint32_t start, uint32_t count, const std::string& prompt);
  Reply Firmware(const std::string& password);
  Reply LoginPrompt();
  Reply EndTelnetSession();
  void Spoil(Reply* reply);

  Kind kind_;
  SharedUnit* unit_;
  const Options* options_;
  FaultBudget* budget_;
  State state_;
  bool userOk_ = false;
  uint64_t measureCount_ = 0;
};

// Telnet negotiation as an embedded server opens it: DO TERMINAL-TYPE,
// WILL ECHO, WILL SUPPRESS-GO-AHEAD, SB TERMINAL-TYPE SEND.
std::string OpeningNegotiation();
// `count` negotiation sequences of assorted kinds, none holding a CR, LF,
// NUL, blank, ':' or '!'.
std::string NegotiationStorm(int count);

}  // namespace odusim
