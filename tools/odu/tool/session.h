// The options every command shares, and an open unit connection.
#pragma once

#include <cstdint>
#include <string>

#include "rv4410.h"

namespace odu {

struct GlobalOptions {
  std::string host;
  bool usb = false;
  int port = 0;  // 0: the library's setting (ODU_TELNET_PORT, else 23)
  int timeoutMs = 0;
  int connectTimeoutMs = 0;
  double maxTimeSeconds = 0;  // 0: no bound on the whole run
  std::string passwordFile;   // "-": standard input
  std::string serialPort;     // from a named unit's usb table
  std::string unitName;       // --unit
  std::string configPath;     // --config
  std::string trace;
  bool json = false;
  bool pretty = false;
  bool yes = false;
  bool showSecrets = false;
};

// Fills what the command line left open from the named unit's table of the
// units file (--config, else the default path); the command line wins. A
// usage error names the file and the unit when there is no such unit.
void ApplyNamedUnit(GlobalOptions& options);

// Puts the options that the library reads from the environment in place;
// called once, before any connection is made.
void ApplyLibrarySettings(const GlobalOptions& options);

// The console password from --password-file, ODU_PASSWORD or a prompt on
// the terminal, in that order; a usage error when none is possible.
std::string ConsolePassword(const GlobalOptions& options);

// "HOST port PORT" or "the USB serial port ...": what a failure to reach
// the unit was about.
std::string DescribeTarget(const GlobalOptions& options);

// One open connection, logged out and closed when it goes.
class Unit {
 public:
  explicit Unit(const GlobalOptions& options);
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  int32_t handle() const { return handle_; }
  // The console's own words for what the command was about, for messages.
  const std::string& target() const { return target_; }

 private:
  int32_t handle_ = 0;
  bool open_ = false;
  std::string target_;
};

}  // namespace odu
