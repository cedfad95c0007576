#include "session.h"

#include <fstream>

#include "environment.h"
#include "failure.h"
#include "terminal.h"

namespace odu {

void ApplyLibrarySettings(const GlobalOptions& options) {
  if (options.port > 0)
    SetVariable("ODU_TELNET_PORT", std::to_string(options.port));
  if (options.timeoutMs > 0)
    SetVariable("ODU_TIMEOUT_MS", std::to_string(options.timeoutMs));
  if (!options.trace.empty()) SetVariable("ODU_TRACE", options.trace);
}

std::string ConsolePassword(const GlobalOptions& options) {
  if (!options.passwordFile.empty()) {
    std::ifstream in(options.passwordFile, std::ios::binary);
    if (!in)
      throw UsageError("cannot read the password file " + options.passwordFile);
    std::string password;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
  }
  if (auto env = GetVariable("ODU_PASSWORD")) return *env;
  if (auto typed = PromptSecret("Console password: ")) return *typed;
  throw UsageError(
      "no console password: give --password-file FILE, set ODU_PASSWORD, or "
      "run on a terminal to be asked");
}

Unit::Unit(const GlobalOptions& options) {
  if (options.usb == !options.host.empty())
    throw UsageError("name the unit with exactly one of --host HOST and --usb");
  std::string password = ConsolePassword(options);
  const int32_t kind =
      options.usb ? ODU_CONNECTION_USB : ODU_CONNECTION_NETWORK;
  uint32_t r = odu_Open(&handle_, kind, options.host.c_str(), password.c_str());
  password.assign(password.size(), '\0');
  Check(r, "connecting");
  open_ = true;
}

Unit::~Unit() {
  // A failed logout changes nothing for the command that ran.
  if (open_) odu_Close(handle_);
}

}  // namespace odu
