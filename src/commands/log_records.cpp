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

}  // namespace

Result ParsePhdLine(OduPhdRecord* record, const std::string& line) {
  return ParsePhdFields(record, line.c_str(),
                        LineFields(line.c_str(), kFieldDelimiters));
}

// Split once: a full ring is 15000 lines of 13 fields.
Result ParseLogLine(OduPhdRecord* records, const std::string& line,
                    uint32_t expected) {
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
