// Calibration records on the simulated unit: its factory records, an
// adjusted channel written and read back, and the conversion of records
// downloaded from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/sim_fixture.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::testing::SimTest;

// Six records of eight words each start here, so channel n begins at word 0xC0 + 8n: channel 2 at
// 0xD0, and the last word is 0xEF.
constexpr uint32_t kSensorWordAddress = 0xC0;

// Floats are compared by bit pattern, so that a value off by one unit in the last place, or a zero
// of the other sign, does not pass.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The parameter is really a pointer and carries no size, so the 48 words (six records of eight)
// are written out. A change to the record layout must change this count too.
std::vector<uint32_t> Words(const OduSensor sensors[6]) {
  std::vector<uint32_t> w(48);
  std::memcpy(w.data(), sensors, 48 * sizeof(uint32_t));
  return w;
}

class Calibration : public SimTest {
 protected:
  void Configure(Options& options) override {
    options.password = kUnitPassword;
  }

  // Copies the words straight out of the simulator's state, bypassing the library's read path, so
  // that an error made alike in writing and reading cannot cancel itself out.
  std::vector<uint32_t> UnitWords() {
    return sim().WithState([](odusim::UnitState& s) {
      return std::vector<uint32_t>(s.words.begin() + kSensorWordAddress,
                                   s.words.begin() + kSensorWordAddress + 48);
    });
  }
};

TEST_F(Calibration, TheUnitsFactoryRecordsAreTheLibrarysDefaults) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  OduSensor fromUnit[6];
  // The fill makes any field the read leaves untouched differ from the defaults.
  std::memset(fromUnit, 0xA5, sizeof fromUnit);
  ASSERT_EQ(odu_GetSensor(unit.handle(), fromUnit), 0u);
  OduSensor defaults[6] = {};
  // Each call gets the whole array and is expected to fill the entry of its own channel.
  for (uint32_t channel = 0; channel < 6; ++channel)
    ASSERT_EQ(odu_GetDefaultSensor(channel, defaults), 0u);
  EXPECT_EQ(Words(fromUnit), Words(defaults));
}

TEST_F(Calibration, AnAdjustedRecordReadsBackAsWritten) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  OduSensor sensors[6];
  ASSERT_EQ(odu_GetSensor(unit.handle(), sensors), 0u);
  // Inputs 0 and 1 are to give 0 and 2, so the gain becomes (2 - 0) / (1 - 0) = 2, whose bits are
  // 0x40000000.
  float doubling[4] = {0.0f, 1.0f, 0.0f, 2.0f};
  ASSERT_EQ(odu_AdjustSensor(4, sensors, doubling), 0u);
  ASSERT_EQ(Bits(sensors[4].gain), 0x40000000u);
  ASSERT_NE(sensors[4].adjustTime, 0u);

  ASSERT_EQ(odu_SetSensor(unit.handle(), sensors), 0u);
  EXPECT_EQ(UnitWords(), Words(sensors));
  OduSensor back[6];
  std::memset(back, 0xA5, sizeof back);
  ASSERT_EQ(odu_GetSensor(unit.handle(), back), 0u);
  EXPECT_EQ(Words(back), Words(sensors));
}

TEST_F(Calibration, ARecordWrittenWithAStaleChecksumIsReportedOnReading) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  OduSensor sensors[6];
  ASSERT_EQ(odu_GetSensor(unit.handle(), sensors), 0u);
  // The write below still succeeds: the mismatch is reported by the read, not by the write.
  sensors[2].offset = 0.5f;  // checksum left as it was
  ASSERT_EQ(odu_SetSensor(unit.handle(), sensors), 0u);

  OduSensor back[6];
  std::memset(back, 0xA5, sizeof back);
  EXPECT_EQ(odu_GetSensor(unit.handle(), back), ODU_ERROR_INVALID_DATA);
  const std::vector<uint32_t> got = Words(back), sent = Words(sensors);
  // Records up to the bad one as received; the rest as the caller had them.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(got[i], sent[i]) << "word " << i;
  // Record 2 is words 16 to 23 and is delivered despite its error; from word 24, the start of
  // record 3, the fill must survive.
  for (size_t i = 24; i < 48; ++i) EXPECT_EQ(got[i], 0xA5A5A5A5u) << i;
}

// Downloaded across the wrap and converted with the unit's own records:
// channel 4 doubled in the unit converts to exactly twice its factory value
// (doubling a single is exact), channel 5 counts from the zero code, and
// every missing code gives its channel's missing value.
TEST_F(Calibration, DownloadedRecordsConvertWithTheUnitsRecords) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  OduSensor factory[6];
  ASSERT_EQ(odu_GetSensor(unit.handle(), factory), 0u);
  OduSensor adjusted[6];
  std::memcpy(adjusted, factory, sizeof adjusted);
  float doubling[4] = {0.0f, 1.0f, 0.0f, 2.0f};
  float zeroAt100[2] = {100.0f, 0.0f};
  ASSERT_EQ(odu_AdjustSensor(4, adjusted, doubling), 0u);
  ASSERT_EQ(odu_AdjustSensor(5, adjusted, zeroAt100), 0u);
  ASSERT_EQ(odu_SetSensor(unit.handle(), adjusted), 0u);
  // The conversion uses the records read back rather than the local copy, so it depends on what
  // the unit really stored.
  OduSensor fromUnit[6];
  ASSERT_EQ(odu_GetSensor(unit.handle(), fromUnit), 0u);

  std::vector<OduPhdRecord> records(LogRingSize);
  // Starting at 1000 with a full ring's count reaches slots 1000 to 14999 and then 0 to 999, each
  // record landing at its own slot.
  ASSERT_EQ(odu_GetPHD(unit.handle(), records.data(), 1000, LogRingSize), 0u);
  std::vector<OduApdRecord> plain(LogRingSize), converted(LogRingSize);
  ASSERT_EQ(
      odu_PHDtoAPD(records.data(), plain.data(), 1000, LogRingSize, factory),
      0u);
  ASSERT_EQ(odu_PHDtoAPD(records.data(), converted.data(), 1000, LogRingSize,
                         fromUnit),
            0u);

  // One bit pattern for each of channels 0 to 4; channel 5 has no float here and is checked
  // through relativeCode.
  const uint32_t missing[5] = {0x4479F99A, 0x4479F99A, 0x4479FFF0, 0x42C7FFF3,
                               0x411FFFF6};
  int missingSeen = 0;
  for (uint32_t slot = 0; slot < LogRingSize; ++slot) {
    const OduPhdRecord& raw = records[slot];
    const OduApdRecord& out = converted[slot];
    ASSERT_EQ(out.time, raw.time) << slot;
    for (int k = 0; k < 5; ++k) {
      if (raw.code[k] & 0x8000) {
        ++missingSeen;
        EXPECT_EQ(Bits(out.value[k]), missing[k]) << slot << " channel " << k;
      }
    }
    if (!(raw.code[4] & 0x8000)) {
      EXPECT_EQ(Bits(out.value[4]), Bits(plain[slot].value[4] * 2.0f)) << slot;
    }
    // The difference wraps within 12 bits: code 150 gives 50, while code 50 gives 0xFCE (4046). A
    // missing code gives 0xFFFF, which the mask can never produce.
    const uint32_t relative =
        raw.code[5] & 0x8000 ? 0xFFFFu : (raw.code[5] - 100u) & 0xFFFu;
    EXPECT_EQ(out.relativeCode, relative) << slot;
    // Channels 0 to 3 were not adjusted, so both conversions must agree to the bit, missing values
    // included.
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(Bits(out.value[k]), Bits(plain[slot].value[k])) << slot;
  }
  // Without a missing code in the ring, the checks inside the branch above would never have run.
  EXPECT_GT(missingSeen, 0) << "the unit's ring should hold missing values";
}

}  // namespace
}  // namespace rv4410::testing
