#include "visit.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "failure.h"
#include "format.h"
#include "input_files.h"

namespace odu::collect {

namespace {

// The library reads the wait bound and the serial port from the
// environment while a connection opens (the port goes in the target, as
// "HOST:PORT"). Opens that need the same values run side by side; one that
// needs others waits until those in progress have opened, so a unit that
// does not answer holds up only units with other values.
struct OpenValues {
  std::string timeout, serialPort;
  bool operator==(const OpenValues& o) const {
    return timeout == o.timeout && serialPort == o.serialPort;
  }
};

const char* kPortVariable = "ODU_TELNET_PORT";
const char* kTimeoutVariable = "ODU_TIMEOUT_MS";
const char* kSerialVariable = "ODU_SERIAL_PORT";

class OpenEnvironment {
 public:
  void Reset(const OpenValues& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    Put(values);
  }
  void Enter(const OpenValues& values) {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return opening_ == 0 || current_ == values; });
    if (!(current_ == values)) Put(values);
    ++opening_;
  }
  void Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--opening_ == 0) idle_.notify_all();
  }
  const OpenValues& defaults() const { return defaults_; }
  void SetDefaults(OpenValues values) { defaults_ = std::move(values); }

 private:
  void Put(const OpenValues& values) {
    ::setenv(kTimeoutVariable, values.timeout.c_str(), 1);
    ::setenv(kSerialVariable, values.serialPort.c_str(), 1);
    current_ = values;
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  int opening_ = 0;
  OpenValues current_, defaults_;
};
OpenEnvironment environment;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Where(const UnitConfig& unit) {
  return unit.usb ? "usb" : unit.host;
}

}  // namespace

uint32_t UnitConnection::Open(const UnitConfig& unit, std::string password) {
  const OpenValues& defaults = environment.defaults();
  const OpenValues values{
      unit.timeoutMs ? std::to_string(*unit.timeoutMs) : defaults.timeout,
      unit.serialPort.empty() ? defaults.serialPort : unit.serialPort};
  environment.Enter(values);
  const uint32_t r =
      odu_Open(&handle_, unit.usb ? ODU_CONNECTION_USB : ODU_CONNECTION_NETWORK,
               unit.host.c_str(), password.c_str());
  environment.Leave();
  password.assign(password.size(), '\0');
  open_ = r == 0;
  return r;
}

void UnitConnection::Close() {
  if (!open_) return;
  odu_Close(handle_);
  open_ = false;
}

void PrepareConnectionSettings() {
  environment.SetDefaults({Env(kTimeoutVariable), Env(kSerialVariable)});
  // Empty values read as unset: the library's defaults.
  ::setenv(kPortVariable, Env(kPortVariable).c_str(), 1);
  environment.Reset(environment.defaults());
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
      try {
        password = ReadPasswordFile(unit.passwordFile);
      } catch (const UsageError& e) {
        v.result = ODU_ERROR_FILE_NOT_FOUND;
        v.message = DescribeResult(v.result) + " (" + e.what() + ")";
        v.endedMs = NowMs();
        return v;
      }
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
