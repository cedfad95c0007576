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
  int64_t Of(const char* line) {
    if (std::memcmp(line, date_, sizeof date_) != 0) {
      int32_t year, month, day;
      CivilDate(line, &year, &month, &day);
      seconds_ = SecondsFromCivil(year, month, day, 0, 0, 0);
      std::memcpy(date_, line, sizeof date_);
    }
    return seconds_;
  }

 private:
  char date_[10] = {};  // none: a matched line's date holds no NUL
  int64_t seconds_ = 0;
};

// A line of the unit's own layout (matched, with this slot) into its
// record. Every field is read before anything is stored: the record might
// be among the bytes, for all the compiler knows, and each store would make
// it read the line again. Inline into the loop, where the line's check has
// loaded the same bytes.
[[gnu::always_inline]] inline Result StoreUnitLogLine(OduPhdRecord* records,
                                                      const char* line,
                                                      uint32_t slot,
                                                      uint32_t expected,
                                                      DayStart* days) {
  // Mostly the slot itself, which spares the division.
  if (slot != expected && slot % LogRingSize != expected)
    return err::kInvalidBlock;
  uint16_t codes[6];
  ReadCodes(line, codes);
  const int64_t seconds = days->Of(line) + ReadSecondOfDay(line);
  OduPhdRecord& record = records[expected];
  record.time = ToRecordTime(seconds);
  static_assert(sizeof record.code == sizeof codes);
  std::memcpy(record.code, codes, sizeof codes);
  return 0;
}

Result ReadLogLine(OduPhdRecord* records, const std::string& line,
                   uint32_t expected, DayStart* days) {
  uint32_t slot;
  if (MatchUnitLogLine(line.data(), line.size(), &slot))
    return StoreUnitLogLine(records, line.data(), slot, expected, days);
  if (!line.empty() && line[0] == '!') return ParseErrorLine(line.c_str());
  const LineFields fields(line.c_str(), kFieldDelimiters);
  const std::string_view slotField = fields[kSlotField];
  if (slotField.empty()) return 0;
  const int32_t ring = ParseDecimal(slotField) % LogRingSize;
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
      uint32_t slot;
      while (const size_t n =
                 TakeUnitLogLine(run.data + *taken, run.size - *taken, &slot)) {
        const char* line = reinterpret_cast<const char*>(run.data + *taken);
        const Result parsed =
            next(StoreUnitLogLine(records, line, slot, expected, &days));
        *taken += n;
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
