// Logged records (LOG) and the measurement on demand (MEASURE).
#include "commands/calendar.h"
#include "commands/log_parser.h"
#include "connection/line_text.h"
#include "connection/odu_net.h"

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

// A LOG line exactly as the unit writes it: "YYYY-MM-DD hh:mm:ss", six
// four-digit hex codes and a slot of up to nine digits, one delimiter
// between fields and none at the ends.
struct UnitLogLine {
  int32_t civil[6];
  uint16_t code[6];
  uint32_t slot;
};

// Read in place without splitting the line. False for any other line; the
// general parse gives a line of this layout the same meaning.
bool ReadUnitLogLine(const std::string& line, UnitLogLine* out) {
  static constexpr int kDateWidths[6] = {4, 2, 2, 2, 2, 2};
  const char* p = line.data();
  const char* const end = p + line.size();
  for (int i = 0; i < 6; ++i) {
    const int width = kDateWidths[i];
    if (end - p < width + 1 || !IsFieldDelimiter(p[width])) return false;
    int32_t value = 0;
    for (int k = 0; k < width; ++k) {
      const unsigned digit = static_cast<unsigned char>(p[k]) - '0';
      if (digit > 9) return false;
      value = value * 10 + static_cast<int32_t>(digit);
    }
    out->civil[i] = value;
    p += width + 1;
  }
  for (int i = 0; i < 6; ++i) {
    if (end - p < 5 || !IsFieldDelimiter(p[4])) return false;
    unsigned value = 0, invalid = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned digit = kHexDigits.value[static_cast<unsigned char>(p[k])];
      invalid |= digit;
      value = value << 4 | (digit & 0xFu);
    }
    if (invalid & 0x10u) return false;
    out->code[i] = static_cast<uint16_t>(value);
    p += 5;
  }
  if (p == end || end - p > 9) return false;
  uint32_t slot = 0;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - '0';
    if (digit > 9) return false;
    slot = slot * 10 + digit;
  }
  out->slot = slot;
  return true;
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
  UnitLogLine unit;
  if (ReadUnitLogLine(line, &unit)) {
    if (unit.slot % LogRingSize != expected) return err::kInvalidBlock;
    OduPhdRecord& record = records[expected];
    const int32_t* c = unit.civil;
    record.time =
        ToRecordTime(SecondsFromCivil(c[0], c[1], c[2], c[3], c[4], c[5]));
    for (size_t channel = 0; channel < 6; ++channel)
      record.code[channel] = unit.code[channel];
    return 0;
  }
  if (!line.empty() && line[0] == '!') return ParseErrorLine(line.c_str());
  const LineFields fields(line.c_str(), kFieldDelimiters);
  const std::string_view slot = fields[kSlotField];
  if (slot.empty()) return 0;
  const int64_t ring = ParseDecimal64(slot) % LogRingSize;
  if (ring < 0 || static_cast<uint32_t>(ring) != expected)
    return err::kInvalidBlock;
  return ParsePhdFields(&records[expected], line.c_str(), fields);
}

Result COduNet::GetPHD(OduPhdRecord* records, uint32_t start, uint32_t count) {
  const uint32_t first = start % LogRingSize;
  const std::string command =
      "LOG " + std::to_string(first) + ", " + std::to_string(count);
  Result failure = 0;
  std::string line;
  for (int attempt = 0; attempt < kLogTries; ++attempt) {
    failure = SendLine(command.c_str());
    if (failure != 0) continue;
    uint32_t expected = first;
    for (;;) {
      Result r = ReadLine(&line);
      if (r != 0) return r;
      if (IsPrompt(line.c_str())) return 0;
      r = ParseLogLine(records, line, expected);
      expected = (expected + 1) % LogRingSize;
      if (r == 0) continue;
      if (r != err::kInvalidBlock) return r;
      // Out of order: let the rest of this reply go and ask again.
      failure = r;
      while ((r = ReadLine(&line)) == 0 && !IsPrompt(line.c_str())) {
      }
      if (r != 0) failure = r;
      break;
    }
  }
  return failure;
}

// A record line begins with its year. Any other line (Telnet negotiation
// that the unit sends mid-reply is one) would overwrite the record with
// nothing, so it is passed over; "!" lines still end the measurement.
Result COduNet::MeasurePHD(OduPhdRecord* record) {
  Result r = SendLine("MEASURE");
  if (r != 0) return r;
  std::string line;
  for (;;) {
    r = ReadLine(&line);
    if (r != 0) return r;
    if (IsPrompt(line.c_str())) return 0;
    const std::string first = GetField(line.c_str(), 0, kFieldDelimiters);
    if (!first.empty() && first[0] != '!' && (first[0] < '0' || first[0] > '9'))
      continue;
    r = ParsePhdLine(record, line);
    if (r != 0) return r;
  }
}

}  // namespace rv4410
