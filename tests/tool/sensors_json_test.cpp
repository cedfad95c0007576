// Calibration files: a record's float fields are raw memory words, so what
// `sensors get --file` writes must read back to the same bits, whatever
// they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "failure.h"
#include "format.h"
#include "records.h"

namespace {

using odu::Json;

uint32_t Bits(const float& f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

void SetField(OduSensor& s, int field, uint32_t bits) {
  float* const fields[] = {&s.rangeLow, &s.rangeHigh, &s.offset, &s.gain};
  std::memcpy(fields[field], &bits, sizeof bits);
}

// The file as `sensors get --file` writes it, read as `sensors set --file`
// reads it.
void RoundTrip(const OduSensor (&in)[6], OduSensor (&out)[6]) {
  const std::string file = odu::DumpJson(odu::SensorsJson(in), true);
  odu::SensorsFromJson(Json::parse(file), out);
}

struct WordCase {
  uint32_t bits;
  Json written;  // the field in the file
};

TEST(SensorsJson, EveryFloatPatternReadsBackBitForBit) {
  const std::vector<WordCase> cases = {
      {0x7fc00000, "0x7fc00000"},  // the usual quiet NaN
      {0xffffffff, "0xffffffff"},  // an erased word
      {0x7f800001, "0x7f800001"},  // signalling, with a payload
      {0xffc00123, "0xffc00123"},  // negative, with a payload
      {0x7f800000, "Infinity"},
      {0xff800000, "-Infinity"},
      {0x80000000, -0.0},
      {0x00000000, 0.0},
      {0x00000001, 1e-45},  // smallest subnormal
      {0x807fffff, -1.1754942e-38},
      {0x00800000, 1.1754944e-38},  // smallest normal
      // The largest float: its shortest text lies beyond it.
      {0x7f7fffff, 3.4028235e+38},
      {0xff7fffff, -3.4028235e+38},
      {0x3f800000, 1.0},
      {Bits(40.329697f), 40.329697},
      // The double nearest to its shortest text, 7.038531e-26, rounds to
      // the next float: one of two patterns where that text will not do.
      {0x15ae43fd, 7.0385306918512091e-26},
  };
  for (const WordCase& c : cases) {
    for (int field = 0; field < 4; ++field) {
      OduSensor in[6] = {};
      for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, in);
      SetField(in[field + 1], field, c.bits);
      in[field + 1].checksum = 0x12345678;  // kept as the file says
      const Json file = odu::SensorsJson(in);
      const char* names[] = {"rangeLow", "rangeHigh", "offset", "gain"};
      EXPECT_EQ(file[field + 1][names[field]], c.written)
          << std::hex << c.bits << " as " << names[field];
      // -0.0 compares equal to 0.0: the text shows the sign.
      if (c.bits == 0x80000000) {
        EXPECT_EQ(file[field + 1][names[field]].dump(), "-0.0");
      }
      OduSensor out[6];
      std::memset(out, 0xa5, sizeof out);
      RoundTrip(in, out);
      EXPECT_EQ(std::memcmp(in, out, sizeof in), 0)
          << std::hex << c.bits << " as " << names[field] << ": read "
          << Bits(*(&out[field + 1].rangeLow + field));
    }
  }
}

// A record whose float fields come from the given JSON values.
Json FileWithGain(const Json& gain) {
  OduSensor sensors[6] = {};
  for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, sensors);
  Json file = odu::SensorsJson(sensors);
  file[3]["gain"] = gain;
  return file;
}

TEST(SensorsJson, ReadsNamesAndPatternsAndRefusesOtherText) {
  struct ReadCase {
    Json gain;
    uint32_t bits;
  };
  const std::vector<ReadCase> accepted = {
      {"NaN", 0x7fc00000},
      {"0X7F800001", 0x7f800001},
      {"0x3f800000", 0x3f800000},
      {"0x1", 0x00000001},
      {2.5, 0x40200000},
      // Just short of half a step beyond the largest float still rounds
      // to it.
      {3.4028235677973362e+38, 0x7f7fffff},
  };
  for (const ReadCase& c : accepted) {
    OduSensor out[6] = {};
    odu::SensorsFromJson(FileWithGain(c.gain), out);
    EXPECT_EQ(Bits(out[3].gain), c.bits) << c.gain;
  }
  // Lower-case names, C's spellings, and patterns wider than a word or
  // without their prefix are no field's value; nor is the null older
  // versions wrote, which lost the value, nor a number that would round to
  // an infinity.
  const std::vector<Json> refused = {"nan",
                                     "inf",
                                     "-inf",
                                     "",
                                     "0x",
                                     "0x1ffffffff",
                                     "0x-1",
                                     "7fc00000",
                                     "0x7fc0000g",
                                     nullptr,
                                     Json::array(),
                                     "1.5",
                                     3.4028235677973366e+38,
                                     -1e39};
  for (const Json& gain : refused) {
    OduSensor out[6] = {};
    EXPECT_THROW(odu::SensorsFromJson(FileWithGain(gain), out), odu::UsageError)
        << gain;
  }
}

}  // namespace
