// What each command does, once its command line is parsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace odu {

struct LogOptions {
  std::optional<uint32_t> start;
  std::optional<uint32_t> count;
  std::optional<uint32_t> last;
  bool incremental = false;  // --new
  std::string statePath;
  bool converted = false;
  bool csv = false;
  bool json = false;
  bool ndjson = false;
  bool append = false;
  std::string output;
  uint32_t chunk = 0;  // 0: adapts to the line
};

struct SensorEdit {
  std::string file;
  std::optional<int> channel;
  std::optional<float> rangeLow, rangeHigh, offset, gain;
  std::optional<uint32_t> zeroCode;
};

struct ConvertOptions {
  std::string input;
  std::string sensorsFile;
  bool csv = false;
  bool json = false;
  bool ndjson = false;
  std::string output;
};

void RunStatus(const GlobalOptions& g);
void RunLog(const GlobalOptions& g, const LogOptions& o);
void RunMeasure(const GlobalOptions& g, bool raw);

void RunSensorsGet(const GlobalOptions& g, const std::string& output);
void RunSensorsSet(const GlobalOptions& g, const SensorEdit& edit);
void RunSensorsDefault(const GlobalOptions& g, std::optional<int> channel);
void RunSensorsAdjust(const GlobalOptions& g, int channel,
                      const std::vector<float>& values, bool dryRun);

void RunTextGet(const GlobalOptions& g, const std::string& output);
void RunTextSet(const GlobalOptions& g, const std::optional<std::string>& text,
                const std::string& file);

void RunSetIp(const GlobalOptions& g, const std::string& address,
              const std::string& mask, const std::string& gateway, bool dhcp);
void RunSetPassword(const GlobalOptions& g, const std::string& file);
void RunSetNtp(const GlobalOptions& g, const std::string& server);
void RunSetPeriod(const GlobalOptions& g, uint32_t seconds);
void RunSetMode(const GlobalOptions& g, const std::string& mode);
void RunSetPfail(const GlobalOptions& g, const std::string& pfail);
void RunSetFan(const GlobalOptions& g, const std::string& fan);
void RunSetTime(const GlobalOptions& g, const std::string& when);

// start (with --now), stop, reboot, factory, reset, save, restore.
void RunControl(const GlobalOptions& g, const std::string& which, bool now);

void RunFirmwareCheck(const GlobalOptions& g, const std::string& file);
void RunFirmwareUpdate(const GlobalOptions& g, const std::string& file);
void RunFirmwareFill(const GlobalOptions& g);

void RunVersion(const GlobalOptions& g);
void RunConvert(const GlobalOptions& g, const ConvertOptions& o);
struct WatchOptions {
  double everySeconds = 5;
  std::string csv;     // appended to, with a header when new
  uint32_t count = 0;  // 0: until Ctrl-C
};
// One session, one measurement a period, until Ctrl-C or `count`.
void RunWatch(const GlobalOptions& g, const WatchOptions& o);

// This machine's serial ports, the unit's marked.
void RunPorts(const GlobalOptions& g);

// The named units of the units file.
void RunUnits(const GlobalOptions& g);

}  // namespace odu
