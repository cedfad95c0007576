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

// One bit per delimiter of kFieldDelimiters; all of them lie below 64.
constexpr uint64_t kDelimiterBits = [] {
  uint64_t bits = 0;
  for (const char* d = kFieldDelimiters; *d; ++d) bits |= uint64_t{1} << *d;
  return bits;
}();

bool IsFieldDelimiter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 64 && (kDelimiterBits >> u & 1) != 0;
}

// Hex digit values, 0x10 for every other byte: a code's four digits are
// looked up without a branch on which kind of digit each is.
struct HexDigits {
  uint8_t value[256] = {};
  constexpr HexDigits() {
    for (int c = 0; c < 256; ++c) value[c] = 0x10;
    for (int d = 0; d < 10; ++d) value['0' + d] = static_cast<uint8_t>(d);
    for (int d = 0; d < 6; ++d)
      value['a' + d] = value['A' + d] = static_cast<uint8_t>(10 + d);
  }
};
constexpr HexDigits kHexDigits;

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

// Read in place without splitting the line, every check gathered into one
// test at the end. False for any other line; the general parse gives a line
// of this layout the same meaning.
bool ReadUnitLogLine(const std::string& line, UnitLogLine* out) {
  const size_t size = line.size();
  if (size <= kSlotAt || size > kSlotAt + 9) return false;
  const char* p = line.data();
  bool bad = false;
  const auto decimal = [&](size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t k = 0; k < width; ++k) {
      const unsigned digit = static_cast<unsigned char>(p[at + k]) - '0';
      bad |= digit > 9;
      value = value * 10 + digit;
    }
    return value;
  };
  static constexpr size_t kDateAt[6] = {0, 5, 8, 11, 14, 17};
  for (int i = 0; i < 6; ++i) {
    const size_t at = kDateAt[i], width = i == 0 ? 4 : 2;
    out->civil[i] = static_cast<int32_t>(decimal(at, width));
    bad |= !IsFieldDelimiter(p[at + width]);
  }
  unsigned invalid = 0;
  for (size_t i = 0; i < 6; ++i) {
    const char* code = p + kCodesAt + 5 * i;
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned digit =
          kHexDigits.value[static_cast<unsigned char>(code[k])];
      invalid |= digit;
      value = value << 4 | (digit & 0xFu);
    }
    out->code[i] = static_cast<uint16_t>(value);
    bad |= !IsFieldDelimiter(code[4]);
  }
  out->slot = decimal(kSlotAt, size - kSlotAt);
  return !bad && (invalid & 0x10u) == 0;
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

Result ReadLogLine(OduPhdRecord* records, const std::string& line,
                   uint32_t expected, DayStart* days) {
  UnitLogLine unit;
  if (ReadUnitLogLine(line, &unit)) {
    if (unit.slot % LogRingSize != expected) return err::kInvalidBlock;
    OduPhdRecord& record = records[expected];
    const int32_t* c = unit.civil;
    record.time = ToRecordTime(days->Of(c[0], c[1], c[2]) + c[3] * 3600 +
                               c[4] * 60 + c[5]);
    for (size_t channel = 0; channel < 6; ++channel)
      record.code[channel] = unit.code[channel];
    return 0;
  }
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
    const Result r =
        console.ReadReply(ReplyShape::kLines, [&](const ReplyText& reply) {
          if (reply.read != 0) return reply.read;
          const Result parsed =
              ReadLogLine(records, reply.text, expected, &days);
          expected = (expected + 1) % LogRingSize;
          outOfOrder = parsed == err::kInvalidBlock;
          return parsed;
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
