// Calibration arithmetic as tables of inputs and expected bit patterns,
// shared by the native tests and the Windows host that loads RV4410.dll:
// both builds must give these bits exactly.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "rv4410.h"

namespace calibration_cases {

// Supplies starting sensor records and tables of checksum, conversion and adjustment cases, with
// expected floats held as raw bits so that a comparison sees the last place and the sign of zero.
// A conversion case is set up in order: FillDefaults writes all six records, then ApplyOverride
// replaces fields of at most one. Adjustment cases start from the same defaults and state the
// resulting gain, offset and zero code.
inline uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Copies the representation instead of converting the number: 0x3F800000 becomes 1.0, where a cast
// would give 1065353216.0.
inline float FromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct RangeBits {
  uint32_t low;
  uint32_t high;
};

// Factory default range of each record; offset 0.0, gain 1.0, zero code 0.
inline constexpr RangeBits kDefaultRanges[6] = {
    {0xC17A0000, 0x42DAC000}, {0xC1CE73B6, 0x42CE739C},
    {0x00000000, 0x40A00000}, {0x00000000, 0x40A00000},
    {0xBDA9FBE7, 0x3F0B020C}, {0x00000000, 0x00000000},
};
inline constexpr uint32_t kOneBits = 0x3F800000;

// The six default records built from the table, not by the library.
inline void FillDefaults(OduSensor sensors[6]) {
  for (int i = 0; i < 6; ++i) {
    OduSensor& s = sensors[i];
    s.reserved = 0;
    s.adjustTime = 0;
    s.rangeLow = FromBits(kDefaultRanges[i].low);
    s.rangeHigh = FromBits(kDefaultRanges[i].high);
    s.offset = 0.0f;
    s.gain = 1.0f;
    s.zeroCode = 0;
    // Sum of the record's words modulo 2^32; the fields left out are zero in every bit and add
    // nothing. Record 0 gives 0xC17A0000 + 0x42DAC000 + 0x3F800000 = 0x43D4C000 once the carry is
    // lost, as in the third checksum case.
    s.checksum = kDefaultRanges[i].low + kDefaultRanges[i].high + kOneBits;
  }
}

struct ChecksumCase {
  uint32_t words[7];
  uint32_t sum;
};

// The sum is unsigned and wraps: 0xFFFFFFFF + 1 gives 0. The row 1 to 7 has a nonzero number in
// each place, so a skipped word changes 28.
inline constexpr ChecksumCase kChecksumCases[] = {
    {{0, 0, 0, 0, 0, 0, 0}, 0},
    {{0xFFFFFFFF, 0x00000001, 0, 0, 0, 0, 0}, 0},
    {{0, 0, 0xC17A0000, 0x42DAC000, 0, 0x3F800000, 0}, 0x43D4C000},
    {{1, 2, 3, 4, 5, 6, 7}, 28},
    {{0x80000000, 0x80000000, 0x80000000, 0, 0, 0, 0xFFF}, 0x80000FFF},
};

// A record of the default set replaced for one case (-1: none).
struct SensorOverride {
  int record;
  uint32_t rangeLow, rangeHigh, offset, gain, zeroCode;
};

struct ConversionCase {
  const char* name;
  uint16_t code[6];
  SensorOverride sensor;
  uint32_t value[5];
  // For channel 5: its code less the zero code, kept to 12 bits, so 50 less 100 gives 4046. A
  // missing code gives 0xFFFF, which no 12-bit result can equal.
  uint32_t relativeCode;
};

inline constexpr SensorOverride kDefaults = {-1, 0, 0, 0, 0, 0};
// Shared by channels 0 and 1. It lies above 998.9, the channel 0 result from which the cases
// expect channel 1 to be missing too.
inline constexpr uint32_t kMissing0 = 0x4479F99A;  // 999.9
inline constexpr uint32_t kMissing2 = 0x4479FFF0;  // 999.999
inline constexpr uint32_t kMissing3 = 0x42C7FFF3;  // 99.9999
inline constexpr uint32_t kMissing4 = 0x411FFFF6;  // 9.99999
// Channels 0 to 4 of code 0 with the default records.
#define ODU_CODE0_VALUES \
  0xC1950000, 0xC1BC91E6, 0x40647AE1, 0xBFC214B1, 0xBDA9FBE7

// A code is scaled over 4096 steps, not 4095: the default range of channel 0, -15.625 to 109.375,
// puts code 2048 at 46.875, and the 3 taken off on that channel leaves 43.875 (0x422F8000).
// Channel 4 has no such last step, so code 0 gives its range low unchanged.
inline constexpr ConversionCase kConversionCases[] = {
    {"defaults, code 2048",
     {2048, 2048, 2048, 2048, 2048, 2048},
     kDefaults,
     {0x422F8000, 0x4221519C, 0x41401CD8, 0x40948B37, 0x3E6B851E},
     2048},
    {"defaults, code 0", {0, 0, 0, 0, 0, 0}, kDefaults, {ODU_CODE0_VALUES}, 0},
    {"defaults, code 4095",
     {4095, 4095, 4095, 4095, 4095, 4095},
     kDefaults,
     {0x42D4B060, 0x42FA3316, 0x4459FAE6, 0x4130E03E, 0x3F0AF808},
     4095},
    {"every code missing",
     {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000},
     kDefaults,
     {kMissing0, kMissing0, kMissing2, kMissing3, kMissing4},
     0xFFFF},
    {"every code missing, all bits set",
     {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
     kDefaults,
     {kMissing0, kMissing0, kMissing2, kMissing3, kMissing4},
     0xFFFF},
    {"channel 1 missing after a missing temperature",
     {0x8000, 2048, 0, 0, 0, 0},
     kDefaults,
     {kMissing0, kMissing0, 0x40647AE1, 0xBFC214B1, 0xBDA9FBE7},
     0},
    {"zero code 100, code 50 wraps",
     {0, 0, 0, 0, 0, 50},
     {5, 0, 0, 0, kOneBits, 100},
     {ODU_CODE0_VALUES},
     4046},
    {"zero code 100, code 100",
     {0, 0, 0, 0, 0, 100},
     {5, 0, 0, 0, kOneBits, 100},
     {ODU_CODE0_VALUES},
     0},
    {"zero code counts only its low 12 bits",
     {0, 0, 0, 0, 0, 0x7FFF},
     {5, 0, 0, 0, kOneBits, 0xFFFFF001},
     {ODU_CODE0_VALUES},
     0xFFE},
    {"code 8192 is not cut to 12 bits",
     {0, 0, 0, 0, 8192, 0},
     {4, 0x00000000, 0x40A00000, 0, kOneBits, 0},
     {0xC1950000, 0xC1BC91E6, 0x40647AE1, 0xBFC214B1, 0x41200000},
     0},
    // range -1 .. 4095 maps code 3 to 2; gain 2 then offset 0.5 gives 4.5
    {"gain after range low, offset last",
     {0, 0, 0, 0, 3, 0},
     {4, 0xBF800000, 0x457FF000, 0x3F000000, 0x40000000, 0},
     {0xC1950000, 0xC1BC91E6, 0x40647AE1, 0xBFC214B1, 0x40900000},
     0},
    {"channel 1 missing above 998.9 with a valid code",
     {1002, 2048, 0, 0, 0, 0},
     {0, 0x00000000, 0x45800000, 0, kOneBits, 0},
     {0x4479C000, kMissing0, 0x40647AE1, 0xBFC214B1, 0xBDA9FBE7},
     0},
    // offset 1001.9 less 3 is the single 998.9 itself
    {"channel 1 missing at exactly 998.9",
     {0, 2048, 0, 0, 0, 0},
     {0, 0, 0, 0x447A799A, kOneBits, 0},
     {0x4479B99A, kMissing0, 0x40647AE1, 0xBFC214B1, 0xBDA9FBE7},
     0},
    {"channel 1 converted just below 998.9",
     {0, 2048, 0, 0, 0, 0},
     {0, 0, 0, 0x447A7999, kOneBits, 0},
     {0x4479B999, 0xC20C6061, 0x40647AE1, 0xBFC214B1, 0xBDA9FBE7},
     0},
    // 25.396845 is what the kind 3 adjustment makes of 302; the
    // conversion does not take it back to 302
    {"channel 3 of an adjusted 25.396845",
     {0, 0, 0, 0, 0, 0},
     {3, 0, 0, 0x41CB2CBD, kOneBits, 0},
     {0xC1950000, 0xC1BC91E6, 0x40647AE1, 0x42970000, 0xBDA9FBE7},
     0},
};
#undef ODU_CODE0_VALUES

// Expects records already filled, and a record number of at most 5. The five fields are replaced
// together, so a row must repeat any default it wants to keep, such as kOneBits for the gain. The
// checksum is not recomputed and still belongs to the record before the override.
inline void ApplyOverride(const SensorOverride& o, OduSensor sensors[6]) {
  if (o.record < 0) return;
  OduSensor& s = sensors[o.record];
  s.rangeLow = FromBits(o.rangeLow);
  s.rangeHigh = FromBits(o.rangeHigh);
  s.offset = FromBits(o.offset);
  s.gain = FromBits(o.gain);
  s.zeroCode = o.zeroCode;
}

struct AdjustCase {
  const char* name;
  uint32_t kind;
  // For kinds 0 and 4, two readings and then the two values they should map to: 1000 and 1009 onto
  // 0 and 5 give the slope 5/9 and the offset 0 - 1000 * 5/9, about -555.56. Kind 1 rows add a
  // temperature in the fifth place. Places a row omits are 0.
  float values[5];
  uint32_t gain;  // expected bits; for kind 5 the default 1.0 stays
  uint32_t offset;
  // Kind 5 truncates its first two values toward 0 and keeps 12 bits of their difference: 100.7
  // and 0.2 give 100, while -4097.7 and 0 give -4097, which wraps to 4095.
  uint32_t zeroCode;
};

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
// Exact as a float and one more than the largest int64_t, so converting it directly to that type
// is undefined; the kind 5 rows expect 0 in its place.
inline constexpr float kTwo63 = 9223372036854775808.0f;

// Every case starts from the default records.
inline constexpr AdjustCase kAdjustCases[] = {
    {"kind 4 plain fit", 4, {0, 1, 0, 2}, 0x40000000, 0, 0},
    {"kind 0 adds nothing back", 0, {1, 3, 2, 6}, 0x40000000, 0, 0},
    {"slope below 1e-7 stored as 0", 4, {0, 1, 0, 5e-8f}, 0, 0, 0},
    {"slope of the single 1e-7 kept", 4, {0, 1, 0, 1e-7f}, 0x33D6BF95, 0, 0},
    {"slope just below the single 1e-7 dropped",
     4,
     {0, 1, 0, 0x1.ad7f28p-24f},
     0,
     0,
     0},
    {"negative slope of the single 1e-7 kept",
     4,
     {0, 1, 0, -1e-7f},
     0xB3D6BF95,
     0,
     0},
    // the double slope is below 1e-7, its single is not
    {"negligible compared in single precision",
     4,
     {0, 0x1.000004p+0f, 0, 0x1.ad7f3p-24f},
     0x33D6BF95,
     0,
     0},
    {"negative zero slope stored as 0", 4, {0, 1, 0, -0.0f}, 0, 0, 0},
    {"offset below 1e-7 stored as 0",
     4,
     {0, 1, 0x1.ad7f28p-24f, 0x1.ad7f28p-24f},
     0,
     0,
     0},
    {"offset of the single 1e-7 kept",
     4,
     {0, 1, 1e-7f, 1e-7f},
     0,
     0x33D6BF95,
     0},
    // the intercept takes the unrounded slope: 0xC40AE38F with the gain
    {"intercept from the double slope",
     4,
     {1000, 1009, 0, 5},
     0x3F0E38E4,
     0xC40AE38E,
     0},
    {"equal readings give an infinite slope",
     4,
     {1, 1, 0, 2},
     0x7F800000,
     0xFF800000,
     0},
    {"kind 1 at 0 degrees", 1, {0, 1, 1, 3, 0}, 0x40000000, 0x3F86FD22, 0},
    {"kind 1 at 25 degrees", 1, {0, 1, 1, 3, 25}, 0x40000000, 0x3F8013A9, 0},
    {"kind 2 transform",
     2,
     {0.5f, 2.0f, 0.25f, 1.5f},
     0x3F708AED,
     0xBF0A7B78,
     0},
    // 302 becomes 25.396845 (0x41CB2CBD) and 0 becomes 0.625
    {"kind 3 transform", 3, {0, 302, 302, 0}, 0xBF800000, 0x41D02CBD, 0},
    {"kind 5 truncates", 5, {100.7f, 0.2f}, kOneBits, 0, 100},
    {"kind 5 wraps below 0", 5, {0, 1}, kOneBits, 0, 4095},
    {"kind 5 truncates negatives toward 0", 5, {-1.5f, 0}, kOneBits, 0, 4095},
    {"kind 5 keeps 12 bits", 5, {-4097.7f, 0}, kOneBits, 0, 4095},
    {"kind 5 NaN counts as 0", 5, {kNaN, 1}, kOneBits, 0, 4095},
    {"kind 5 infinity counts as 0", 5, {kInf, 0}, kOneBits, 0, 0},
    {"kind 5 minus infinity counts as 0", 5, {-kInf, 5}, kOneBits, 0, 4091},
    {"kind 5 2^63 counts as 0", 5, {kTwo63, 7}, kOneBits, 0, 4089},
    {"kind 5 -2^63 counts as 0", 5, {-kTwo63, 4097.9f}, kOneBits, 0, 4095},
    {"kind 5 1e30 counts as 0", 5, {4097.9f, 1e30f}, kOneBits, 0, 1},
    {"kind 5 keeps the low bits of a large code",
     5,
     {16777215.0f, 0},
     kOneBits,
     0,
     4095},
};

}  // namespace calibration_cases
