#include "visit.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "../failure.h"
#include "../format.h"

namespace odu::collect {

namespace {

// The library takes the console port, the wait bound and the serial port
// from the environment when a connection opens; units on different ports
// open one at a time, each with its own values in place. Its table of
// handles has no lock of its own either (two opens at once can be given
// one slot; a close frees a slot while an open looks for a free one), so
// opens and closes of every thread take turns here.
std::mutex openMutex;
struct Defaults {
  std::string port, timeout, serialPort;
};
Defaults defaults;

const char* kPortVariable = "ODU_TELNET_PORT";
const char* kTimeoutVariable = "ODU_TIMEOUT_MS";
const char* kSerialVariable = "ODU_SERIAL_PORT";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// "HOST:PORT" into its parts; a host without a port (or an IPv6 address
// without brackets) is left whole.
void SplitHost(const std::string& text, std::string* host, std::string* port) {
  const size_t colon = text.rfind(':');
  *host = text;
  port->clear();
  if (colon == std::string::npos || text.find(':') != colon) return;
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return;
  *host = text.substr(0, colon);
  *port = digits;
}

std::string Where(const UnitConfig& unit) {
  return unit.usb ? "usb" : unit.host;
}

}  // namespace

uint32_t UnitConnection::Open(const UnitConfig& unit, std::string password) {
  std::string host, port;
  SplitHost(unit.host, &host, &port);
  uint32_t r;
  {
    std::lock_guard<std::mutex> lock(openMutex);
    ::setenv(kPortVariable, (port.empty() ? defaults.port : port).c_str(), 1);
    ::setenv(kTimeoutVariable,
             unit.timeoutMs ? std::to_string(*unit.timeoutMs).c_str()
                            : defaults.timeout.c_str(),
             1);
    ::setenv(kSerialVariable,
             unit.serialPort.empty() ? defaults.serialPort.c_str()
                                     : unit.serialPort.c_str(),
             1);
    r = odu_Open(&handle_,
                 unit.usb ? ODU_CONNECTION_USB : ODU_CONNECTION_NETWORK,
                 host.c_str(), password.c_str());
  }
  password.assign(password.size(), '\0');
  open_ = r == 0;
  return r;
}

void UnitConnection::Close() {
  if (!open_) return;
  std::lock_guard<std::mutex> lock(openMutex);
  odu_Close(handle_);
  open_ = false;
}

void PrepareConnectionSettings() {
  defaults = {Env(kPortVariable), Env(kTimeoutVariable), Env(kSerialVariable)};
  // Empty values read as unset: the library's defaults.
  ::setenv(kPortVariable, defaults.port.c_str(), 1);
  ::setenv(kTimeoutVariable, defaults.timeout.c_str(), 1);
  ::setenv(kSerialVariable, defaults.serialPort.c_str(), 1);
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Visit VisitUnit(const UnitConfig& unit, Store& store,
                const VisitSettings& settings) {
  Visit v;
  v.unit = unit.name;
  v.host = Where(unit);
  v.collector = settings.collector;
  v.startedMs = NowMs();
  const char* doing = "connecting";
  try {
    std::string password = settings.password;
    if (!unit.passwordFile.empty()) {
      std::ifstream in(unit.passwordFile, std::ios::binary);
      if (!in) {
        v.result = ODU_ERROR_FILE_NOT_FOUND;
        v.message = "cannot read the password file " + unit.passwordFile;
        v.endedMs = NowMs();
        return v;
      }
      std::getline(in, password);
      if (!password.empty() && password.back() == '\r') password.pop_back();
    }
    UnitConnection connection;
    Check(connection.Open(unit, std::move(password)), doing);
    const int32_t h = connection.handle();

    doing = "reading the status";
    OduStatus status{};
    Check(odu_GetStatus(h, &status), doing);
    v.statusHostTime = NowMs() / 1000;
    v.status = status;

    doing = "reading the log";
    const std::optional<LogState> last =
        store.ResumePoint(FixedField(status.serial));
    v.span = IncrementalSpan(h, status, last, &v.lost);
    v.rows = DownloadSpan(h, v.span, settings.chunk, false);

    doing = "reading the calibration";
    std::vector<OduSensor> sensors(6);
    const uint32_t r = odu_GetSensor(h, sensors.data());
    // A record with a bad checksum is still what the unit converts with;
    // it is stored as read (checksum_ok false).
    if (r != 0 && r != ODU_ERROR_INVALID_DATA) Check(r, doing);
    v.calibration = sensors;
    ConvertRows(v.rows, sensors.data());
    connection.Close();
    v.message = "ok";
  } catch (const LibraryFailure& failure) {
    v.result = failure.code;
    v.message =
        DescribeResult(failure.code) + " (" + doing + " " + v.host + ")";
    v.rows.clear();
  }
  v.endedMs = NowMs();
  return v;
}

}  // namespace odu::collect
