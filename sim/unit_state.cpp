/*
 * Builds a unit's state from a seed, moves its log ring along with the clock, and saves and loads
 * the whole as JSON. MakeMeasurement depends on nothing but seed, sequence and time, so a record
 * can be reproduced at will. MakeFreshUnit and TickLogging both store records through
 * AppendRecord, which keeps head, tail, count and sequence in step. Nothing here takes a lock:
 * callers that work on a SharedUnit's state must hold its mutex.
 */
#include "sim/unit_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

namespace odusim {

namespace {

// 2024-01-01 00:00:00 UTC: a fresh unit's ring starts here, whatever the
// host clock says, so that a seed always gives the same records.
constexpr int64_t kRingEpoch = 1704067200;
constexpr double kPi = 3.14159265358979323846;

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Uniform in [-1, 1], repeatable for (seed, sequence, channel).
double Noise(uint32_t seed, uint64_t sequence, int channel) {
  // Eight slots per sequence number keep the channels of neighbouring records apart: record 1 uses
  // 8 to 13, record 2 uses 16 to 21.
  uint64_t h = SplitMix(SplitMix(seed) ^ (sequence * 8 + channel));
  // The shift keeps 53 bits, which a double holds exactly; dividing by 2^52 gives 0 up to just
  // below 2, so the result stays just short of 1.
  return static_cast<double>(h >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

uint16_t ToCode(double value, double low, double high) {
  // Spreads the range over 4096 steps: 3.7 between 0 and 5 gives 3031.04, stored as 3031. A value
  // equal to high would give 4096, hence the clamp to 4095, which also leaves bit 15 free for the
  // missed-reading mark.
  double code = (value - low) / (high - low) * 4096.0;
  if (code < 0) code = 0;
  if (code > 4095) code = 4095;
  return static_cast<uint16_t>(std::lround(code));
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

LogRecord MakeMeasurement(uint32_t seed, uint64_t sequence, int64_t time) {
  // A weather station's day: temperature and humidity follow the sun,
  // the battery holds steady, the panel only gives by day.
  const double dayAngle = 2 * kPi * static_cast<double>(time % 86400) / 86400;
  // Zero at night, rising from 06:00 UTC to 1 at noon and back to zero at 18:00.
  const double sun = std::max(0.0, std::sin(dayAngle - kPi / 2));
  // Peaks at 14:00 UTC, two hours after the sun, and is lowest at 02:00.
  const double warm = std::sin(dayAngle - 2 * kPi / 3);
  LogRecord r;
  r.time = time;
  const double temperature = 12 + 7 * warm + 0.3 * Noise(seed, sequence, 0);
  const double humidity = 60 - 18 * warm + 1.5 * Noise(seed, sequence, 1);
  const double battery = 3.7 + 0.4 * sun + 0.02 * Noise(seed, sequence, 2);
  const double panel = 4.6 * sun + 0.05 * std::fabs(Noise(seed, sequence, 3));
  const double radiation = 0.45 * sun + 0.01 * Noise(seed, sequence, 4);
  r.code[0] = ToCode(temperature, -15.625, 109.375);
  r.code[1] = ToCode(humidity, -25.8065, 103.2258);
  r.code[2] = ToCode(battery, 0.0, 5.0);
  r.code[3] = ToCode(panel, 0.0, 5.0);
  r.code[4] = ToCode(radiation, -0.083, 0.543);
  r.code[5] =
      static_cast<uint16_t>(2048 + std::lround(40 * Noise(seed, sequence, 5)));
  // Now and then a channel misses its reading: bit 15 marks it.
  uint64_t miss = SplitMix(SplitMix(seed + 7) ^ sequence);
  // About one record in 997 loses a channel, and the quotient picks which: a miss of 1994 divides
  // evenly and 1994 / 997 % 6 is 2, so code[2] is replaced whole.
  if (miss % 997 == 0) r.code[miss / 997 % 6] = 0x8000;
  return r;
}

std::array<uint32_t, kSensorWords> DefaultSensorWords() {
  const uint32_t ranges[6][2] = {
      {0xC17A0000, 0x42DAC000}, {0xC1CE73B6, 0x42CE739C},
      {0x00000000, 0x40A00000}, {0x00000000, 0x40A00000},
      {0xBDA9FBE7, 0x3F0B020C}, {0x00000000, 0x00000000},
  };
  std::array<uint32_t, kSensorWords> words{};
  for (int i = 0; i < 6; ++i) {
    uint32_t* record = &words[i * 8];
    record[0] = 0;                // reserved
    record[1] = 0;                // adjustTime
    record[2] = ranges[i][0];     // rangeLow
    record[3] = ranges[i][1];     // rangeHigh
    record[4] = FloatBits(0.0f);  // offset
    record[5] = FloatBits(1.0f);  // gain
    record[6] = 0;                // zeroCode
    // Checksum of the seven words before it, wrapping modulo 2^32. For i = 2 it is 0x40A00000 +
    // 0x3F800000 = 0x80200000.
    uint32_t sum = 0;
    for (int j = 0; j < 7; ++j) sum += record[j];
    record[7] = sum;
  }
  return words;
}

void FillDefaultWords(std::array<uint32_t, kMemoryWords>* words) {
  words->fill(0);
  const auto sensors = DefaultSensorWords();
  std::copy(sensors.begin(), sensors.end(), words->begin() + kSensorAddress);
  (*words)[21] = 5;
  (*words)[22] = 7;
}

UnitState MakeFreshUnit(uint32_t seed, const std::string& password,
                        uint32_t records) {
  UnitState s;
  s.seed = seed;
  s.settings.password = password;
  char text[32];
  std::snprintf(text, sizeof text, "RV%06u", seed % 1000000u);
  s.serial = text;
  const uint64_t mac = SplitMix(seed);
  std::snprintf(text, sizeof text, "00-50-C2-%02X-%02X-%02X",
                static_cast<unsigned>(mac & 0xFF),
                static_cast<unsigned>(mac >> 8 & 0xFF),
                static_cast<unsigned>(mac >> 16 & 0xFF));
  s.macAddress = text;
  FillDefaultWords(&s.words);
  records = std::min(records, kLogRingSize);
  for (uint32_t k = 0; k < records; ++k) {
    // The sequence is read before AppendRecord raises it, so it equals k here. Logging itself
    // stays off, since started is still false.
    AppendRecord(&s,
                 MakeMeasurement(seed, s.sequence,
                                 kRingEpoch + static_cast<int64_t>(k) * 60));
  }
  return s;
}

// Once the ring is full, the slot after the one just written holds the oldest record, so tail
// follows head: with count 15000 and head 0, slot 0 is overwritten and both become 1. The sequence
// keeps counting when records are overwritten.
void AppendRecord(UnitState* s, const LogRecord& record) {
  s->ring[s->head] = record;
  s->head = (s->head + 1) % kLogRingSize;
  if (s->count < kLogRingSize)
    ++s->count;
  else
    s->tail = s->head;
  ++s->sequence;
}

void TickLogging(UnitState* s, int64_t now) {
  // A zero period must return here, as it is the divisor below.
  if (!s->started || s->settings.period == 0) return;
  const int64_t period = s->settings.period;
  if (s->nextRecordTime > now) return;
  // After a long gap only the last ring's worth of records matters.
  const int64_t due = (now - s->nextRecordTime) / period + 1;
  if (due > kLogRingSize) {
    const int64_t skip = due - kLogRingSize;
    // Time and sequence skip the same number of records, so each later record keeps the pairing of
    // the two, and with it the same noise.
    s->nextRecordTime += skip * period;
    s->sequence += static_cast<uint64_t>(skip);
  }
  while (s->nextRecordTime <= now) {
    // In stop mode logging ends when a record falls due on a full ring, not when the last slot
    // fills, so started stays true in between.
    if (!s->settings.modeLoop && s->count == kLogRingSize) {
      s->started = false;
      return;
    }
    AppendRecord(s, MakeMeasurement(s->seed, s->sequence, s->nextRecordTime));
    s->nextRecordTime += period;
  }
}

int64_t SharedUnit::HostNow() const {
  if (hostClock) return hostClock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- state file ---------------------------------------------------------

namespace {

using nlohmann::json;

// The keys must match those in SettingsFromJson. The fan goes out as a one-letter string because
// the library would store a bare char as a number.
json SettingsToJson(const UnitSettings& s) {
  return json{{"ipAddress", s.ipAddress},
              {"subnetMask", s.subnetMask},
              {"defaultGateway", s.defaultGateway},
              {"dhcp", s.dhcp},
              {"password", s.password},
              {"ntpServer", s.ntpServer},
              {"period", s.period},
              {"modeLoop", s.modeLoop},
              {"pfailContinue", s.pfailContinue},
              {"fan", std::string(1, s.fan)}};
}

// An absent key or a wrong type throws, and LoadState catches it. Fields read before the failure
// are already set by then, so pass a scratch object.
void SettingsFromJson(const json& j, UnitSettings* s) {
  s->ipAddress = j.at("ipAddress").get<std::string>();
  s->subnetMask = j.at("subnetMask").get<std::string>();
  s->defaultGateway = j.at("defaultGateway").get<std::string>();
  s->dhcp = j.at("dhcp").get<bool>();
  s->password = j.at("password").get<std::string>();
  s->ntpServer = j.at("ntpServer").get<std::string>();
  s->period = j.at("period").get<uint32_t>();
  s->modeLoop = j.at("modeLoop").get<bool>();
  s->pfailContinue = j.at("pfailContinue").get<bool>();
  const std::string fan = j.at("fan").get<std::string>();
  if (fan.size() != 1 || !std::strchr("HRA", fan[0]))
    throw std::runtime_error("fan must be H, R or A");
  s->fan = fan[0];
}

void WordsFromJson(const json& j, std::array<uint32_t, kMemoryWords>* words) {
  if (!j.is_array() || j.size() != kMemoryWords)
    throw std::runtime_error("memory words: expected 2048 numbers");
  for (size_t i = 0; i < kMemoryWords; ++i) (*words)[i] = j[i].get<uint32_t>();
}

}  // namespace

bool SaveState(const std::string& path, const UnitState& s,
               std::string* error) {
  json ring = json::array();
  // Saved slot by slot, unused slots included, so that head and tail still fit after a load;
  // LoadState insists on all 15000.
  for (const LogRecord& r : s.ring)
    ring.push_back(json::array({r.time, r.code[0], r.code[1], r.code[2],
                                r.code[3], r.code[4], r.code[5]}));
  json j{{"format", 1},
         {"seed", s.seed},
         {"version", s.version},
         {"serial", s.serial},
         {"macAddress", s.macAddress},
         {"settings", SettingsToJson(s.settings)},
         {"words", s.words},
         {"ring", ring},
         {"head", s.head},
         {"tail", s.tail},
         {"count", s.count},
         {"sequence", s.sequence},
         {"started", s.started},
         {"nextRecordTime", s.nextRecordTime},
         {"clockOffset", s.clockOffset},
         {"firmwareInstalls", s.firmwareInstalls}};
  // On load, the presence of this key is what sets hasFlash.
  if (s.hasFlash)
    j["flash"] = {{"words", s.flashWords},
                  {"settings", SettingsToJson(s.flashSettings)}};
  // Written beside and renamed over, so a crash never leaves half a file.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << j.dump();
    // Closing flushes the buffer, so a late write error shows in the test below, before the
    // rename.
    out.close();
    if (!out) {
      *error = "cannot write " + temporary;
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot replace " + path;
    return false;
  }
  return true;
}

bool LoadState(const std::string& path, UnitState* state, std::string* error) {
  error->clear();
  std::ifstream in(path);
  if (!in) return false;
  try {
    json j = json::parse(in);
    if (j.at("format").get<int>() != 1)
      throw std::runtime_error("unknown format");
    // Filled aside and moved into *state at the very end, so a failed load leaves the caller's
    // state as it was.
    UnitState s;
    s.seed = j.at("seed").get<uint32_t>();
    s.version = j.at("version").get<std::string>();
    s.serial = j.at("serial").get<std::string>();
    s.macAddress = j.at("macAddress").get<std::string>();
    SettingsFromJson(j.at("settings"), &s.settings);
    WordsFromJson(j.at("words"), &s.words);
    const json& ring = j.at("ring");
    if (!ring.is_array() || ring.size() != kLogRingSize)
      throw std::runtime_error("ring: expected 15000 records");
    for (size_t i = 0; i < kLogRingSize; ++i) {
      const json& r = ring[i];
      if (!r.is_array() || r.size() != 7)
        throw std::runtime_error("ring: a record is 7 numbers");
      s.ring[i].time = r[0].get<int64_t>();
      for (int c = 0; c < 6; ++c) s.ring[i].code[c] = r[c + 1].get<uint16_t>();
    }
    s.head = j.at("head").get<uint32_t>();
    s.tail = j.at("tail").get<uint32_t>();
    s.count = j.at("count").get<uint32_t>();
    // AppendRecord indexes the ring with head unchecked, so a bad value must be stopped here. Head
    // and tail end at 14999, while count may be 15000 for a full ring.
    if (s.head >= kLogRingSize || s.tail >= kLogRingSize ||
        s.count > kLogRingSize)
      throw std::runtime_error("head, tail or count out of range");
    s.sequence = j.at("sequence").get<uint64_t>();
    s.started = j.at("started").get<bool>();
    s.nextRecordTime = j.at("nextRecordTime").get<int64_t>();
    s.clockOffset = j.at("clockOffset").get<int64_t>();
    // Files without this key load with 0 instead of failing.
    s.firmwareInstalls = j.value("firmwareInstalls", 0u);
    if (j.contains("flash")) {
      s.hasFlash = true;
      WordsFromJson(j["flash"].at("words"), &s.flashWords);
      SettingsFromJson(j["flash"].at("settings"), &s.flashSettings);
    }
    *state = std::move(s);
    return true;
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    return false;
  }
}

}  // namespace odusim
