// The simulated unit: its console over Telnet on a loopback port and over a
// pseudo-terminal, one shared unit state, and switchable faults. Tests run
// it in-process on its own thread; odu-sim wraps it for the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/unit_state.h"

namespace odusim {

// Each switch makes the unit misbehave in one way; 0 / false is off. The
// counts name how many replies (after login) carry the fault.
struct Faults {
  // Nothing more is sent on a connection once it has sent this many bytes
  // (the connection stays open). 0 = off.
  uint64_t silenceAfterBytes = 0;
  // The unit closes a connection once it has sent this many bytes (a cable
  // pulled mid-reply). 0 = off.
  uint64_t closeAfterBytes = 0;
  // The reply to every command is cut in half and the connection closed.
  bool cutMidReply = false;
  // This many replies are replaced by random bytes without line end or
  // prompt.
  int garbage = 0;
  size_t garbageBytes = 512;
  // The reply to every command is one line that never ends (stops after
  // 16 MiB).
  bool endlessLine = false;
  // This many LOG replies carry their second record's slot on the first.
  int outOfOrderLog = 0;
  // Received lines are not echoed.
  bool noEcho = false;
  // Telnet negotiation sequences sent ahead of the banner's line end.
  int telnetStormBeforeBanner = 0;
  // This many replies carry two lines of Telnet negotiation after their
  // first line, or ahead of the prompt when that is all the reply holds.
  int telnetStormMidReply = 0;
  // Every byte goes out in its own write, with a short pause between.
  bool byteAtATime = false;
  // Pause before every line that the unit sends.
  int slowLineDelayMs = 0;
  // FBACKUP, FRESTORE, FACTORY, RESET, FILLSRAMDEFAULT and DLFIRM take this
  // long before the prompt.
  int slowLongOpSeconds = 0;
};

struct Options {
  std::string telnetHost = "127.0.0.1";
  uint16_t telnetPort = 0;  // 0 = ephemeral
  bool telnet = true;
  bool serial = false;
  std::string serialLink;    // symlink made to the pty; empty = none
  bool serialShell = false;  // the serial console starts at a "# " prompt
  std::string password = "secret";
  std::string firmwarePassword = "mapleton";
  uint32_t seed = 1;
  uint32_t records = kLogRingSize;  // records in the ring of a fresh unit
  std::string ftpRoot;
  std::string statePath;
  int baud = 0;  // serial line rate; 0 = unpaced
  std::string tracePath;
  Faults faults;
  // Unit clock source in seconds since 1970 UTC; empty = the host clock.
  std::function<int64_t()> clock;
};

class EventLoop;

class Simulator {
 public:
  explicit Simulator(Options options);
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Listens, opens the pty and starts the unit's thread. False, with a
  // message on stderr, when it cannot.
  bool Start();
  void Stop();

  uint16_t telnetPort() const;
  std::string serialPath() const;  // the pty slave, empty without serial
  const Options& options() const { return options_; }

  // Runs f on the unit's state under the unit's one lock.
  template <class F>
  auto WithState(F f) {
    std::lock_guard<std::mutex> lock(unit_->mutex);
    return f(unit_->state);
  }

  // Connections the unit has accepted since it started.
  uint64_t acceptedConnections() const;

 private:
  Options options_;
  std::shared_ptr<SharedUnit> unit_;
  std::unique_ptr<EventLoop> loop_;
  std::thread thread_;
  bool started_ = false;
};

}  // namespace odusim
