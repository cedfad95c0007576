// Logged records (LOG) and the measurement on demand (MEASURE).
#include <algorithm>

#include "base/calendar.h"
#include "base/text.h"
#include "commands/commands.h"
#include "commands/log_parser.h"

namespace rv4410 {

namespace {

constexpr int kLogTries = 16;
constexpr int kSlotField = 12;

Result ParsePhdFields(OduPhdRecord* record, const char* line,
                      const LineFields& fields) {
  const std::string_view first = fields[0];
  if (first.empty()) return 0;
  if (first[0] == '!') return ParseErrorLine(line);
  record->time = ToRecordTime(
      SecondsFromCivil(ParseDecimal(fields[0]), ParseDecimal(fields[1]),
                       ParseDecimal(fields[2]), ParseDecimal(fields[3]),
                       ParseDecimal(fields[4]), ParseDecimal(fields[5])));
  for (size_t channel = 0; channel < 6; ++channel)
    record->code[channel] =
        static_cast<uint16_t>(ParseHex(fields[6 + channel]));
  return 0;
}

// The classes of a byte in the unit's LOG layout; the low four bits hold a
// hex digit's value.
enum : uint8_t { kDecimalDigit = 0x10, kHexDigit = 0x20, kDelimiter = 0x40 };

struct LayoutClasses {
  uint8_t of[256] = {};
  constexpr LayoutClasses() {
    for (int d = 0; d < 10; ++d)
      of['0' + d] = static_cast<uint8_t>(kDecimalDigit | kHexDigit | d);
    for (int d = 0; d < 6; ++d)
      of['a' + d] = of['A' + d] = static_cast<uint8_t>(kHexDigit | (10 + d));
    for (const char* c = kFieldDelimiters; *c; ++c)
      of[static_cast<unsigned char>(*c)] = kDelimiter;
  }
};
constexpr LayoutClasses kLayout;

uint8_t ClassOf(char c) { return kLayout.of[static_cast<unsigned char>(c)]; }

// A LOG line exactly as the unit writes it, "YYYY-MM-DD hh:mm:ss", six
// four-digit hex codes and a slot of one to nine digits, one delimiter
// between fields and none at the ends; every field at a fixed place.
struct UnitLogLine {
  int32_t civil[6];
  uint16_t code[6];
  uint32_t slot;
};

constexpr size_t kCodesAt = 20;
constexpr size_t kSlotAt = 50;
constexpr size_t kMaxSlotDigits = 9;

// Digits and their classes: *classes keeps only the bits that every byte
// has. Written out, not looped: this runs for every byte of a download.
int32_t Decimal2(const char* p, uint8_t* classes) {
  const uint8_t a = ClassOf(p[0]), b = ClassOf(p[1]);
  *classes &= a & b;
  return (a & 0xF) * 10 + (b & 0xF);
}

uint16_t Hex4(const char* p, uint8_t* classes) {
  const uint8_t a = ClassOf(p[0]), b = ClassOf(p[1]), c = ClassOf(p[2]),
                d = ClassOf(p[3]);
  *classes &= a & b & c & d;
  return static_cast<uint16_t>((a & 0xF) << 12 | (b & 0xF) << 8 |
                               (c & 0xF) << 4 | (d & 0xF));
}

// Date, time and codes, the fixed places before the slot, every check
// gathered into one test at the end.
bool ReadFixedFields(const char* p, UnitLogLine* out) {
  uint8_t digits = kDecimalDigit, hex = kHexDigit, delimiters = kDelimiter;
  out->civil[0] = Decimal2(p, &digits) * 100 + Decimal2(p + 2, &digits);
  out->civil[1] = Decimal2(p + 5, &digits);
  out->civil[2] = Decimal2(p + 8, &digits);
  out->civil[3] = Decimal2(p + 11, &digits);
  out->civil[4] = Decimal2(p + 14, &digits);
  out->civil[5] = Decimal2(p + 17, &digits);
  delimiters &= ClassOf(p[4]) & ClassOf(p[7]) & ClassOf(p[10]) &
                ClassOf(p[13]) & ClassOf(p[16]) & ClassOf(p[19]);
  for (size_t i = 0; i < 6; ++i) {
    const char* code = p + kCodesAt + 5 * i;
    out->code[i] = Hex4(code, &hex);
    delimiters &= ClassOf(code[4]);
  }
  return (digits & kDecimalDigit) && (hex & kHexDigit) &&
         (delimiters & kDelimiter);
}

// The slot's digits from kSlotAt up to the first byte that is none, at most
// end; the place of that byte.
size_t ReadSlot(const char* p, size_t end, uint32_t* slot) {
  uint32_t value = 0;
  size_t at = kSlotAt;
  for (; at < end; ++at) {
    const uint8_t c = ClassOf(p[at]);
    if (!(c & kDecimalDigit)) break;
    value = value * 10 + (c & 0xFu);
  }
  *slot = value;
  return at;
}

// Read in place without splitting the line. False for any other line; the
// general parse gives a line of this layout the same meaning.
bool ReadUnitLogLine(const char* p, size_t size, UnitLogLine* out) {
  if (size <= kSlotAt || size > kSlotAt + kMaxSlotDigits) return false;
  return ReadSlot(p, size, &out->slot) == size && ReadFixedFields(p, out);
}

// The unit line at the head of bytes, read in place: the bytes it takes
// with the CR LF that ends it, or 0 for any other head, a line not whole
// yet among them. Such a line holds no byte that ReadLine would skip or
// end on, so ReadLine would give the same line.
size_t TakeUnitLogLine(const uint8_t* bytes, size_t size, UnitLogLine* out) {
  const char* p = reinterpret_cast<const char*>(bytes);
  if (size < kSlotAt + 3) return 0;
  const size_t most = kSlotAt + kMaxSlotDigits;
  const size_t end = ReadSlot(p, size - 2 < most ? size - 2 : most, &out->slot);
  if (end == kSlotAt || p[end] != '\r' || p[end + 1] != '\n') return 0;
  return ReadFixedFields(p, out) ? end + 2 : 0;
}

// Seconds at the start of the day of the last line read: the records of a
// log mostly share their date with the record before.
class DayStart {
 public:
  int64_t Of(int32_t year, int32_t month, int32_t day) {
    if (year != year_ || month != month_ || day != day_) {
      year_ = year;
      month_ = month;
      day_ = day;
      seconds_ = SecondsFromCivil(year, month, day, 0, 0, 0);
    }
    return seconds_;
  }

 private:
  int32_t year_ = -1;  // none: the layout has no sign
  int32_t month_ = 0;
  int32_t day_ = 0;
  int64_t seconds_ = 0;
};

Result StoreUnitLogLine(OduPhdRecord* records, const UnitLogLine& unit,
                        uint32_t expected, DayStart* days) {
  if (unit.slot % LogRingSize != expected) return err::kInvalidBlock;
  OduPhdRecord& record = records[expected];
  const int32_t* c = unit.civil;
  record.time =
      ToRecordTime(days->Of(c[0], c[1], c[2]) + c[3] * 3600 + c[4] * 60 + c[5]);
  for (size_t channel = 0; channel < 6; ++channel)
    record.code[channel] = unit.code[channel];
  return 0;
}

Result ReadLogLine(OduPhdRecord* records, const std::string& line,
                   uint32_t expected, DayStart* days) {
  UnitLogLine unit;
  if (ReadUnitLogLine(line.data(), line.size(), &unit))
    return StoreUnitLogLine(records, unit, expected, days);
  if (!line.empty() && line[0] == '!') return ParseErrorLine(line.c_str());
  const LineFields fields(line.c_str(), kFieldDelimiters);
  const std::string_view slot = fields[kSlotField];
  if (slot.empty()) return 0;
  const int32_t ring = ParseDecimal(slot) % LogRingSize;
  if (ring < 0 || static_cast<uint32_t>(ring) != expected)
    return err::kInvalidBlock;
  return ParsePhdFields(&records[expected], line.c_str(), fields);
}

}  // namespace

Result ParsePhdLine(OduPhdRecord* record, const std::string& line) {
  return ParsePhdFields(record, line.c_str(),
                        LineFields(line.c_str(), kFieldDelimiters));
}

// A full ring is 15000 lines: the unit's own layout is read in place, any
// other line is split once into its fields.
Result ParseLogLine(OduPhdRecord* records, const std::string& line,
                    uint32_t expected) {
  DayStart days;
  return ReadLogLine(records, line, expected, &days);
}

namespace commands {

Result GetPHD(Console& console, OduPhdRecord* records, uint32_t start,
              uint32_t count) {
  const uint32_t first = start % LogRingSize;
  const std::string command =
      "LOG " + std::to_string(first) + ", " + std::to_string(count);
  Result failure = 0;
  DayStart days;
  for (int attempt = 0; attempt < kLogTries; ++attempt) {
    failure = console.SendLine(command.c_str());
    if (failure != 0) continue;
    // A reply past a full ring would overwrite records anyway.
    console.AllowReplyBytes(kMaxReplyBytes +
                            std::min<uint32_t>(count, LogRingSize) *
                                kMaxLogLineBytes);
    uint32_t expected = first;
    bool outOfOrder = false;
    const auto next = [&](Result parsed) {
      expected = (expected + 1) % LogRingSize;
      outOfOrder = parsed == err::kInvalidBlock;
      return parsed;
    };
    // The unit's own lines straight from the link's bytes, the rest as
    // lines of text.
    const auto takeLines = [&](const ByteRun& run, size_t* taken) {
      UnitLogLine unit;
      while (const size_t n =
                 TakeUnitLogLine(run.data + *taken, run.size - *taken, &unit)) {
        *taken += n;
        const Result parsed =
            next(StoreUnitLogLine(records, unit, expected, &days));
        if (parsed != 0) return parsed;
      }
      return Result(0);
    };
    const Result r = console.ReadLines(takeLines, [&](const ReplyText& reply) {
      if (reply.read != 0) return reply.read;
      return next(ReadLogLine(records, reply.text, expected, &days));
    });
    if (!outOfOrder) return r;
    // Out of order: let the rest of this reply go and ask again.
    failure = console.ReadReply(
        ReplyShape::kLines, [](const ReplyText& rest) { return rest.read; });
    if (failure == 0) failure = err::kInvalidBlock;
  }
  return failure;
}

// A record line begins with its year. Any other line (Telnet negotiation
// that the unit sends mid-reply is one) would overwrite the record with
// nothing, so it is passed over; "!" lines still end the measurement.
Result MeasurePHD(Console& console, OduPhdRecord* record) {
  Result r = console.SendLine("MEASURE");
  if (r != 0) return r;
  return console.ReadReply(ReplyShape::kLines, [record](
                                                   const ReplyText& reply) {
    if (reply.read != 0) return reply.read;
    const std::string first = GetField(reply.text.c_str(), 0, kFieldDelimiters);
    if (!first.empty() && first[0] != '!' && (first[0] < '0' || first[0] > '9'))
      return Result(0);
    return ParsePhdLine(record, reply.text);
  });
}

}  // namespace commands

}  // namespace rv4410
