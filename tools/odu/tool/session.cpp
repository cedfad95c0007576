/*
 * Turns the parsed command line into an open console session and settles which source wins for
 * each setting. ApplyNamedUnit fills gaps in the options from the units file, ApplyLibrarySettings
 * then passes them to the library as environment variables, and the Unit constructor describes the
 * target, gets a password and opens the handle. That order matters: timeouts and serial ports from
 * the file reach the library only if the options are filled before the variables are set, and the
 * description of the target reads those same variables.
 */
#include "session.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "failure.h"
#include "host_system.h"
#include "input_files.h"
#include "process_environment.h"
#include "terminal.h"
#include "units_config.h"

namespace odu {

namespace {

// The unit's USB identity besides its vendor id (ODU_USB_VENDOR_ID): the
// product id and the interface that carries its console.
constexpr char kUnitUsbProduct[] = "0028";
constexpr char kUnitUsbInterface[] = "00";

// A variable that is set but empty counts as unset, so the fallback applies to it as well.
std::string Setting(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The port that ends "host:2323", checked before anything is sent (the
// library takes the host whole); 0 for a host without one.
int HostPort(const std::string& host) {
  // Searching from the right makes the last colon the separator: "unit1:2323" gives 2323, and
  // "unit1" has no colon and gives 0.
  const size_t colon = host.rfind(':');
  if (colon == std::string::npos) return 0;
  const std::string port = host.substr(colon + 1);
  // The length and digit tests come first because std::stoi throws its own exceptions on text or
  // overflow; five digits are at most 99999, which the range test then narrows, so "unit1:70000"
  // is a usage error.
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(),
                   [](char c) { return c >= '0' && c <= '9'; }) ||
      std::stoi(port) < 1 || std::stoi(port) > 65535)
    throw UsageError("'" + host + "' does not end in a TCP port 1 to 65535");
  return std::stoi(port);
}

}  // namespace

void ApplyNamedUnit(GlobalOptions& options) {
  if (options.unitName.empty()) {
    // Called only for its check: a malformed port throws here, and the number itself is dropped.
    HostPort(options.host);
    return;
  }
  const std::string path = options.configPath.empty() ? DefaultUnitsConfigPath()
                                                      : options.configPath;
  const std::vector<UnitConfig> units = ReadUnitsConfig(path);
  auto found = std::find_if(units.begin(), units.end(), [&](const auto& u) {
    return u.name == options.unitName;
  });
  if (found == units.end())
    throw UsageError(path + " has no unit " + options.unitName +
                     " (odu units lists those it has)");
  // A connection named on the command line replaces the file's.
  if (options.host.empty() && !options.usb) {
    // With "unit1:2323" in the file and --port 24, the host becomes "unit1" and 24 travels through
    // ODU_TELNET_PORT. Without the cut, the port inside the host would win.
    options.host = found->host;
    // --port on the command line wins over a port in the file's host.
    if (options.port > 0 && HostPort(options.host))
      options.host.resize(options.host.rfind(':'));
    options.usb = found->usb;
    options.serialPort = found->serialPort;
  }
  if (options.passwordFile.empty()) options.passwordFile = found->passwordFile;
  // Zero means that the command line gave no timeout, so only then is the file's value taken.
  if (options.timeoutMs == 0 && found->timeoutMs)
    options.timeoutMs = static_cast<int>(*found->timeoutMs);
  // Checks again because the host may now be the one from the file.
  HostPort(options.host);
}

void ApplyLibrarySettings(const GlobalOptions& options) {
  // Options left at zero or empty set no variable, so whatever the environment already holds stays
  // in force.
  if (options.port > 0)
    SetVariable("ODU_TELNET_PORT", std::to_string(options.port));
  if (options.timeoutMs > 0)
    SetVariable("ODU_TIMEOUT_MS", std::to_string(options.timeoutMs));
  if (options.connectTimeoutMs > 0)
    SetVariable("ODU_CONNECT_TIMEOUT_MS",
                std::to_string(options.connectTimeoutMs));
  if (!options.trace.empty()) SetVariable("ODU_TRACE", options.trace);
  // The environment names a port for this run rather than the file's.
  if (!options.serialPort.empty() && !GetVariable("ODU_SERIAL_PORT"))
    SetVariable("ODU_SERIAL_PORT", options.serialPort);
}

std::string ConsolePassword(const GlobalOptions& options) {
  // Peeking waits for input but takes none of it, so the password is still there for
  // ReadPasswordFile.
  if (options.passwordFile == "-" &&
      std::cin.peek() == std::char_traits<char>::eof())
    throw UsageError("--password-file -: standard input is empty");
  if (!options.passwordFile.empty()) {
    std::string password = ReadPasswordFile(options.passwordFile);
    if (options.passwordFile != "-" && OthersCanRead(options.passwordFile))
      std::cerr << "odu: warning: other users can read the password file "
                << options.passwordFile << " (chmod 600 it)\n";
    return password;
  }
  if (auto env = GetVariable("ODU_PASSWORD")) return *env;
  if (auto typed = PromptSecret("Console password: ")) return *typed;
  throw UsageError(
      "no console password: give --password-file FILE, set ODU_PASSWORD, or "
      "run on a terminal to be asked");
}

std::string DescribeTarget(const GlobalOptions& options) {
  if (!options.usb) {
    // A port in the host wins over --port and ODU_TELNET_PORT.
    if (const int port = HostPort(options.host))
      return options.host.substr(0, options.host.rfind(':')) + " port " +
             std::to_string(port);
    return options.host + " port " +
           (options.port > 0 ? std::to_string(options.port)
                             : Setting("ODU_TELNET_PORT", "23"));
  }
  // ApplyLibrarySettings has already put a named unit's port into this variable unless the
  // environment had one, so one lookup covers both.
  const std::string device = Setting("ODU_SERIAL_PORT", "");
  if (!device.empty()) return "the serial port " + device;
  return std::string("the unit's USB serial port (searched for USB id ") +
         Setting("ODU_USB_VENDOR_ID", "1209") + ":" + kUnitUsbProduct +
         ", interface " + kUnitUsbInterface + ")";
}

Unit::Unit(const GlobalOptions& options) : target_(DescribeTarget(options)) {
  // The two sides are equal when both a host and USB are given and when neither is, so one
  // comparison refuses both cases before any password is asked for.
  if (options.usb == !options.host.empty())
    throw UsageError(
        "name the unit with exactly one of --host HOST, --usb and --unit "
        "NAME");
  std::string password = ConsolePassword(options);
  const int32_t kind =
      options.usb ? ODU_CONNECTION_USB : ODU_CONNECTION_NETWORK;
  uint32_t r = odu_Open(&handle_, kind, options.host.c_str(), password.c_str());
  // The result is held in r so that the password's characters are overwritten before Check looks
  // at it, on a failed open as well as a good one.
  password.assign(password.size(), '\0');
  Check(r, (r == ODU_ERROR_INVALID_PASSWORD ? "logging in to "
                                            : "connecting to ") +
               target_);
  // Set only once Check has accepted the result, so the destructor closes no handle that was never
  // opened.
  open_ = true;
}

Unit::~Unit() {
  // A failed logout changes nothing for the command that ran.
  if (open_) odu_Close(handle_);
}

}  // namespace odu
