// Logged records (LOG) and the measurement on demand (MEASURE).
#include <algorithm>
#include <cstring>

#include "base/calendar.h"
#include "base/text.h"
#include "commands/commands.h"
#include "commands/log_parser.h"
#include "commands/unit_log_line.h"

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
  static_assert(sizeof record.code == sizeof unit.code);
  std::memcpy(record.code, unit.code, sizeof record.code);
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
      expected = expected + 1 == LogRingSize ? 0 : expected + 1;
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
