// The LOG line as the unit itself writes it, read in place: every field at
// a fixed place, checked sixteen places at a time. Any other line goes to
// the general parse, which gives a line of this layout the same meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rv4410 {

// The layout: "YYYY-MM-DD hh:mm:ss", six four-digit hex codes and a slot
// of one to nine digits, each field after the unit's own delimiter. A line
// is first matched, which yields its slot; its other fields are read from
// it then (the date at its first ten bytes, see CivilDate).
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

// Where each block of sixteen places starts: the first two hold the date
// and time only, the last two are the blocks the codes are read from.
constexpr size_t kBlockAt[] = {0, 4, 20, kSlotAt - 16};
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

// Only 'A' to 'F' and 'a' to 'f' fold into 'a' to 'f'.
inline LaneMask IsHexLetter(Lanes v) { return ((v | 0x20) - 'a') <= 5; }

constexpr bool HoldsHex(size_t b) {
  for (size_t i = 0; i < 16; ++i)
    if (kPlaces[kBlockAt[b] + i] == 'h') return true;
  return false;
}

// The lanes of block b whose byte its place takes.
template <size_t b>
LaneMask Fits(const char* p) {
  Lanes v;
  std::memcpy(&v, p + kBlockAt[b], sizeof v);
  const LaneMask inRange =
      (v - VectorOf<Lanes>(kRanges.low[b])) <= VectorOf<Lanes>(kRanges.span[b]);
  if constexpr (!HoldsHex(b)) return inRange;
  return inRange | (IsHexLetter(v) & VectorOf<LaneMask>(kRanges.letter[b]));
}

// The blocks, in order, leave no place before the slot unchecked.
constexpr bool BlocksCoverPlaces() {
  size_t covered = 0;
  for (size_t at : kBlockAt) {
    if (at > covered) return false;
    covered = at + 16;
  }
  return covered == kSlotAt;
}

inline bool FitsFixedPlaces(const char* p) {
  static_assert(kBlocks == 4 && BlocksCoverPlaces());
  const LaneMask all = Fits<0>(p) & Fits<1>(p) & Fits<2>(p) & Fits<3>(p);
  uint64_t halves[2];
  std::memcpy(halves, &all, sizeof halves);
  return (halves[0] & halves[1]) == ~uint64_t{0};
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "a pair's first byte is the low half of its 16-bit lane");
using PairLanes = uint16_t __attribute__((vector_size(16)));

// The value of each of the sixteen checked hex places from p.
inline Lanes HexDigits(const char* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  // A letter's low four bits count from 1.
  return (v & 0xF) + (reinterpret_cast<Lanes>(IsHexLetter(v)) & 9);
}

// The digits one place on: the last lane's is of no use.
inline Lanes FromNext(Lanes digits) {
  return __builtin_shufflevector(digits, Lanes{}, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                 11, 12, 13, 14, 15, 16);
}

// In lane k, the four-digit code whose first digit is lane 2k of digits
// (the last lane's is of no use).
inline PairLanes CodesAt(Lanes digits) {
  // In each 16-bit lane its first digit times 16, plus the second.
  const PairLanes pairs = reinterpret_cast<PairLanes>(digits) * 0x1001 >> 8;
  return pairs << 8 |
         __builtin_shufflevector(pairs, PairLanes{}, 1, 2, 3, 4, 5, 6, 7, 8);
}

// A checked decimal place's value.
inline int32_t Digit(const char* p, size_t at) { return p[at] - '0'; }

inline int32_t ReadSecondOfDay(const char* p) {
  return (Digit(p, 11) * 10 + Digit(p, 12)) * 3600 +
         (Digit(p, 14) * 10 + Digit(p, 15)) * 60 + Digit(p, 17) * 10 +
         Digit(p, 18);
}

// The six codes at 20, 25, ... 45, from the digits of the blocks at 20
// and 34: those at even places as they stand, the others one place on.
inline void ReadCodes(const char* p, uint16_t* codes) {
  static_assert(kBlockAt[2] == kCodesAt && kBlockAt[3] == kCodesAt + 14);
  const Lanes digits[2] = {HexDigits(p + kCodesAt),
                           HexDigits(p + kCodesAt + 14)};
  const PairLanes even[2] = {CodesAt(digits[0]), CodesAt(digits[1])};
  const PairLanes odd[2] = {CodesAt(FromNext(digits[0])),
                            CodesAt(FromNext(digits[1]))};
  codes[0] = even[0][0];  // 20
  codes[1] = odd[0][2];   // 25
  codes[2] = even[0][5];  // 30
  codes[3] = odd[1][0];   // 35
  codes[4] = even[1][3];  // 40
  codes[5] = odd[1][5];   // 45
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

// The slot of a line whose fixed places fit, when its slot's digits run
// from kSlotAt to end.
inline bool Matches(const char* p, size_t end, uint32_t* slot) {
  return ReadSlot(p, end, slot) == end && FitsFixedPlaces(p);
}

}  // namespace unit_log_line

// Of a line matched: year, month and day; the second of the day as written
// (24:60:60 too); the codes.
inline void CivilDate(const char* p, int32_t* year, int32_t* month,
                      int32_t* day) {
  using unit_log_line::Digit;
  *year =
      Digit(p, 0) * 1000 + Digit(p, 1) * 100 + Digit(p, 2) * 10 + Digit(p, 3);
  *month = Digit(p, 5) * 10 + Digit(p, 6);
  *day = Digit(p, 8) * 10 + Digit(p, 9);
}
using unit_log_line::ReadCodes;
using unit_log_line::ReadSecondOfDay;

// A whole line of text (its end not included) of the layout: its slot.
inline bool MatchUnitLogLine(const char* p, size_t size, uint32_t* slot) {
  using namespace unit_log_line;
  if (size <= kSlotAt || size > kSlotAt + kMaxSlotDigits) return false;
  return Matches(p, size, slot);
}

// The line at the head of bytes when it has the layout: its slot, and the
// bytes it takes with the CR LF that ends it; 0 for any other head, a line
// not whole yet among them. Such a line holds no byte that ReadLine would
// skip or end on, so ReadLine would give the same line.
inline size_t TakeUnitLogLine(const uint8_t* bytes, size_t size,
                              uint32_t* slot) {
  using namespace unit_log_line;
  const char* p = reinterpret_cast<const char*>(bytes);
  if (size < kSlotAt + 3) return 0;
  const size_t most = kSlotAt + kMaxSlotDigits;
  const size_t end = ReadSlot(p, size - 2 < most ? size - 2 : most, slot);
  if (end == kSlotAt || p[end] != '\r' || p[end + 1] != '\n') return 0;
  return FitsFixedPlaces(p) ? end + 2 : 0;
}

}  // namespace rv4410
