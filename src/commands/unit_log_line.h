// The LOG line as the unit itself writes it, read in place: every field at
// a fixed place, checked sixteen places at a time. Any other line goes to
// the general parse, which gives a line of this layout the same meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rv4410 {

// "YYYY-MM-DD hh:mm:ss", six four-digit hex codes and a slot of one to nine
// digits, each field after the unit's own delimiter.
struct UnitLogLine {
  int32_t civil[6];
  uint16_t code[6];
  uint32_t slot;
};

namespace unit_log_line {

constexpr size_t kCodesAt = 20;
constexpr size_t kSlotAt = 50;
constexpr size_t kMaxSlotDigits = 9;

// The places before the slot: d a decimal digit, h a hex digit of either
// case, any other byte itself.
constexpr char kPlaces[] =
    "dddd-dd-dd dd:dd:dd "
    "hhhh hhhh hhhh hhhh hhhh hhhh ";
static_assert(sizeof kPlaces == kSlotAt + 1);

// The compiler's vector types: SSE2 or NEON where the target has them,
// plain code elsewhere.
using Lanes = unsigned char __attribute__((vector_size(16)));
using LaneMask = signed char __attribute__((vector_size(16)));

// Where each block of sixteen places starts; the last overlaps the third.
constexpr size_t kBlockAt[] = {0, 16, 32, kSlotAt - 16};
constexpr size_t kBlocks = sizeof kBlockAt / sizeof kBlockAt[0];

// What a place takes, lane by lane: a byte at most span above low; or,
// where letter is set, 'a' to 'f' of either case.
struct PlaceRanges {
  unsigned char low[kBlocks][16] = {};
  unsigned char span[kBlocks][16] = {};
  signed char letter[kBlocks][16] = {};
  constexpr PlaceRanges() {
    for (size_t b = 0; b < kBlocks; ++b) {
      for (size_t i = 0; i < 16; ++i) {
        const char place = kPlaces[kBlockAt[b] + i];
        const bool digit = place == 'd' || place == 'h';
        low[b][i] = digit ? '0' : static_cast<unsigned char>(place);
        span[b][i] = digit ? 9 : 0;
        letter[b][i] = place == 'h' ? -1 : 0;
      }
    }
  }
};
inline constexpr PlaceRanges kRanges;

template <class Vector, class Element>
Vector VectorOf(const Element (&lanes)[16]) {
  Vector v;
  std::memcpy(&v, lanes, sizeof v);
  return v;
}

// The lanes of block b whose byte its place takes.
inline LaneMask Fits(const char* p, size_t b) {
  Lanes v;
  std::memcpy(&v, p + kBlockAt[b], sizeof v);
  const LaneMask inRange =
      (v - VectorOf<Lanes>(kRanges.low[b])) <= VectorOf<Lanes>(kRanges.span[b]);
  // Only 'A' to 'F' and 'a' to 'f' fold into 'a' to 'f'.
  const LaneMask isLetter = ((v | 0x20) - 'a') <= 5;
  return inRange | (isLetter & VectorOf<LaneMask>(kRanges.letter[b]));
}

inline bool FitsFixedPlaces(const char* p) {
  const LaneMask all = Fits(p, 0) & Fits(p, 1) & Fits(p, 2) & Fits(p, 3);
  uint64_t halves[2];
  std::memcpy(halves, &all, sizeof halves);
  return (halves[0] & halves[1]) == ~uint64_t{0};
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "a pair's first byte is the low half of its 16-bit lane");
using PairLanes = uint16_t __attribute__((vector_size(16)));

// For the sixteen checked hex places from p: the value of each pair of
// places (p[2k], p[2k + 1]), one byte in each 16-bit lane.
inline PairLanes HexPairs(const char* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  // A letter has bit 6 set and its low four bits count from 1.
  const Lanes letter = reinterpret_cast<Lanes>((v & 0x40) != 0);
  const Lanes digits = (v & 0xF) + (letter & 9);
  const PairLanes x = reinterpret_cast<PairLanes>(digits);
  return (x & 0xF) << 4 | x >> 8;
}

// For the sixteen checked decimal places from p: the value of each pair
// (p[2k], p[2k + 1]) in its 16-bit lane.
inline PairLanes DecimalPairs(const char* p) {
  PairLanes x;
  std::memcpy(&x, p, sizeof x);
  return (x & 0xF) * 10 + (x >> 8 & 0xF);
}

// Year, month, day, hour, minute, second: pairs at even places (0, 2, 8,
// 14) from the block at 0, at odd places (5, 11, 17) from the block at 3.
inline void ReadCivil(const char* p, int32_t* civil) {
  uint16_t even[8], odd[8];
  const PairLanes lanes[2] = {DecimalPairs(p), DecimalPairs(p + 3)};
  std::memcpy(even, &lanes[0], sizeof even);
  std::memcpy(odd, &lanes[1], sizeof odd);
  civil[0] = even[0] * 100 + even[1];
  civil[1] = odd[1];   // 5
  civil[2] = even[4];  // 8
  civil[3] = odd[4];   // 11
  civil[4] = even[7];  // 14
  civil[5] = odd[7];   // 17
}

// The six codes at 20, 25, ... 45: each two pairs. Pairs at even places
// come from the blocks at 20 and 34, those at odd places from the blocks
// at 21 and 35. Written out: loops here are not unrolled at -O2.
inline void ReadCodes(const char* p, uint16_t* codes) {
  uint16_t even[2][8], odd[2][8];
  const PairLanes lanes[4] = {HexPairs(p + 20), HexPairs(p + 34),
                              HexPairs(p + 21), HexPairs(p + 35)};
  std::memcpy(even, lanes, sizeof even);
  std::memcpy(odd, lanes + 2, sizeof odd);
  const auto code = [](const uint16_t* pair) {
    return static_cast<uint16_t>(pair[0] << 8 | pair[1]);
  };
  codes[0] = code(&even[0][0]);  // 20, 22
  codes[1] = code(&odd[0][2]);   // 25, 27
  codes[2] = code(&even[0][5]);  // 30, 32
  codes[3] = code(&odd[1][0]);   // 35, 37
  codes[4] = code(&even[1][3]);  // 40, 42
  codes[5] = code(&odd[1][5]);   // 45, 47
}

// Date, time and codes, the fixed places before the slot.
inline bool ReadFixedFields(const char* p, UnitLogLine* out) {
  if (!FitsFixedPlaces(p)) return false;
  ReadCivil(p, out->civil);
  ReadCodes(p, out->code);
  return true;
}

// The slot's digits from kSlotAt up to the first byte that is none, at most
// end; the place of that byte.
inline size_t ReadSlot(const char* p, size_t end, uint32_t* slot) {
  // Up to seven digits, eight bytes at a time, when eight are there.
  if (end >= kSlotAt + 8) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    uint64_t x;
    std::memcpy(&x, p + kSlotAt, sizeof x);
    const uint64_t high = kOnes * 0x80;
    const uint64_t atLeast0 = ((x | high) - kOnes * '0') & high;
    const uint64_t above9 = ((x & ~high) + kOnes * (0x7F - '9')) & high;
    const uint64_t digits = atLeast0 & ~above9 & ~x & high;
    const uint64_t others = ~digits & high;
    if (others != 0) {
      const int n = __builtin_ctzll(others) / 8;
      if (n == 0) {
        *slot = 0;
        return kSlotAt;
      }
      // The n digits moved to the top bytes, as an eight-digit number with
      // leading zeros; then pairs, fours and eights combined.
      uint64_t v = (x - kOnes * '0') << (8 * (8 - n));
      v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
      v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
      v = (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
      *slot = static_cast<uint32_t>(v);
      return kSlotAt + static_cast<size_t>(n);
    }
  }
  uint32_t value = 0;
  size_t at = kSlotAt;
  for (; at < end; ++at) {
    const unsigned digit = static_cast<unsigned char>(p[at]) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  *slot = value;
  return at;
}

}  // namespace unit_log_line

// A whole line of text (its end not included). False for any other line.
inline bool ReadUnitLogLine(const char* p, size_t size, UnitLogLine* out) {
  using namespace unit_log_line;
  if (size <= kSlotAt || size > kSlotAt + kMaxSlotDigits) return false;
  return ReadSlot(p, size, &out->slot) == size && ReadFixedFields(p, out);
}

// The line at the head of bytes: the bytes it takes with the CR LF that
// ends it, or 0 for any other head, a line not whole yet among them. Such a
// line holds no byte that ReadLine would skip or end on, so ReadLine would
// give the same line.
inline size_t TakeUnitLogLine(const uint8_t* bytes, size_t size,
                              UnitLogLine* out) {
  using namespace unit_log_line;
  const char* p = reinterpret_cast<const char*>(bytes);
  if (size < kSlotAt + 3) return 0;
  const size_t most = kSlotAt + kMaxSlotDigits;
  const size_t end = ReadSlot(p, size - 2 < most ? size - 2 : most, &out->slot);
  if (end == kSlotAt || p[end] != '\r' || p[end + 1] != '\n') return 0;
  return ReadFixedFields(p, out) ? end + 2 : 0;
}

}  // namespace rv4410
