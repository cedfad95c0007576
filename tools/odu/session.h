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
  std::string passwordFile;
  std::string trace;
  bool json = false;
  bool showSecrets = false;
};

// Puts the options that the library reads from the environment in place;
// called once, before any connection is made.
void ApplyLibrarySettings(const GlobalOptions& options);

// The console password from --password-file, ODU_PASSWORD or a prompt on
// the terminal, in that order; a usage error when none is possible.
std::string ConsolePassword(const GlobalOptions& options);

// One open connection, logged out and closed when it goes.
class Unit {
 public:
  explicit Unit(const GlobalOptions& options);
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  int32_t handle() const { return handle_; }

 private:
  int32_t handle_ = 0;
  bool open_ = false;
};

}  // namespace odu
