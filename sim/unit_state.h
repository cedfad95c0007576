// What a unit keeps: its settings, memory words, log ring and clock.
// Every console shares one UnitState under SharedUnit's lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace odusim {

inline constexpr uint32_t kLogRingSize = 15000;
inline constexpr uint32_t kMemoryWords = 0x800;
inline constexpr uint32_t kUserTextAddress = 0x100;
inline constexpr uint32_t kSensorAddress = 0xC0;
inline constexpr uint32_t kSensorWords = 48;
inline constexpr char kModel[] = "RV44-10";

struct LogRecord {
  int64_t time = 0;
  uint16_t code[6] = {};
};

struct UnitSettings {
  std::string ipAddress = "192.168.0.10";
  std::string subnetMask = "255.255.255.0";
  std::string defaultGateway = "192.168.0.1";
  bool dhcp = false;
  std::string password;  // the console password of "odu"
  std::string ntpServer = "pool.ntp.org";
  uint32_t period = 60;       // seconds between logged records
  bool modeLoop = true;       // L: the ring overwrites; S: stops when full
  bool pfailContinue = true;  // C: measuring goes on after a power failure
  char fan = 'A';             // H, R or A
};

struct UnitState {
  uint32_t seed = 1;
  std::string version = "3.2.0";
  std::string serial;
  std::string macAddress;
  UnitSettings settings;
  std::array<uint32_t, kMemoryWords> words{};
  std::vector<LogRecord> ring = std::vector<LogRecord>(kLogRingSize);
  uint32_t head = 0;      // slot the next record goes to
  uint32_t tail = 0;      // slot of the oldest record
  uint32_t count = 0;     // records held
  uint64_t sequence = 0;  // records ever made; drives the repeatable noise
  bool started = false;
  int64_t nextRecordTime = 0;
  int64_t clockOffset = 0;  // unit clock minus host clock, seconds
  bool hasFlash = false;
  std::array<uint32_t, kMemoryWords> flashWords{};
  UnitSettings flashSettings;
  uint32_t firmwareInstalls = 0;
};

// A fresh unit: identity and ring from the seed, factory memory words.
UnitState MakeFreshUnit(uint32_t seed, const std::string& password,
                        uint32_t records);
// The measurement a unit of this seed takes as its `sequence`th record.
LogRecord MakeMeasurement(uint32_t seed, uint64_t sequence, int64_t time);
// Memory words as FILLSRAMDEFAULT leaves them: the default calibration
// records with their checksums, words 21 and 22, everything else 0.
void FillDefaultWords(std::array<uint32_t, kMemoryWords>* words);
// The six default calibration records, 48 words from 0xC0.
std::array<uint32_t, kSensorWords> DefaultSensorWords();
void AppendRecord(UnitState* state, const LogRecord& record);
// Logs the records that fell due up to unit time `now`.
void TickLogging(UnitState* state, int64_t now);

struct SharedUnit {
  std::mutex mutex;
  UnitState state;
  UnitSettings factorySettings;
  std::function<int64_t()> hostClock;
  bool dirty = false;  // changed since the state file was written

  int64_t HostNow() const;
  int64_t UnitNow() const { return HostNow() + state.clockOffset; }
};

// The state file (JSON). Load gives false with `error` set when the file
// exists but cannot be used; a missing file is not an error (false, empty
// error).
bool LoadState(const std::string& path, UnitState* state, std::string* error);
bool SaveState(const std::string& path, const UnitState& state,
               std::string* error);

}  // namespace odusim
