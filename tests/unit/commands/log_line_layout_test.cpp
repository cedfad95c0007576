// The unit's own LOG line layout is read in place; every line, of that
// layout or near it, must mean what it means when split into fields.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/text.h"
#include "commands/log_parser.h"
#include "common/scripted_connection.h"

namespace rv4410 {
namespace {

std::vector<OduPhdRecord> Ring() {
  std::vector<OduPhdRecord> ring(LogRingSize);
  std::memset(ring.data(), 0xEE, ring.size() * sizeof(OduPhdRecord));
  return ring;
}

// A LOG line's meaning by the field splitter alone: the slot is field 12,
// the record the date, time and codes as a MEASURE line gives them.
Result SplitMeaning(OduPhdRecord* records, const std::string& line,
                    uint32_t expected) {
  if (!line.empty() && line[0] == '!') return ParseErrorLine(line.c_str());
  const std::string slot = GetField(line.c_str(), 12, kFieldDelimiters);
  if (slot.empty()) return 0;
  const int32_t ring = ParseDecimal(slot.c_str()) % LogRingSize;
  if (ring < 0 || static_cast<uint32_t>(ring) != expected)
    return err::kInvalidBlock;
  return ParsePhdLine(&records[expected], line);
}

// The slot the line claims, where a stored record can be compared.
uint32_t ClaimedSlot(const std::string& line) {
  const int32_t ring =
      ParseDecimal(GetField(line.c_str(), 12, kFieldDelimiters).c_str()) %
      LogRingSize;
  return ring < 0 ? 0 : static_cast<uint32_t>(ring);
}

// Both parses into rings of their own; only the expected slot can change.
void ExpectSameMeaning(const std::string& line) {
  static std::vector<OduPhdRecord> got = Ring(), want = Ring();
  for (uint32_t expected : {ClaimedSlot(line), 7u}) {
    std::memset(&got[expected], 0xEE, sizeof(OduPhdRecord));
    std::memset(&want[expected], 0xEE, sizeof(OduPhdRecord));
    ASSERT_EQ(ParseLogLine(got.data(), line, expected),
              SplitMeaning(want.data(), line, expected))
        << '"' << line << "\" for slot " << expected;
    ASSERT_EQ(
        std::memcmp(&got[expected], &want[expected], sizeof(OduPhdRecord)), 0)
        << '"' << line << "\" for slot " << expected;
  }
}

const std::string kLines[] = {
    "2024-03-05 07:08:09 02c0 0CBA 0bdf 8002 fFfF 080f 14999",
    "2024.03.05/07:08:09 0000 0000 0000 0000 0000 0000 0",
    "1969-12-31 23:59:59 0001 0002 0003 0004 0005 0006 123456789",
    "2038-01-19 03:14:08 0001 0002 0003 0004 0005 0006 15007",
    "2024-02-30 24:60:60 0001 0002 0003 0004 0005 0006 42",
};

// Every one-byte change, deletion and insertion of text, each handed to
// check: digits of both kinds, each delimiter, white space that is no
// delimiter, a second delimiter, a wider or narrower field, a sign, the
// error mark, and the bytes that end or vanish from a line.
template <class Check>
void ForEachChange(const std::string& text, const std::string& replacements,
                   Check&& check) {
  check(text);
  for (size_t at = 0; at <= text.size(); ++at) {
    for (char c : replacements) {
      check(text.substr(0, at) + c + text.substr(at));
      if (at < text.size()) {
        std::string changed = text;
        changed[at] = c;
        check(changed);
      }
    }
    if (at < text.size()) check(text.substr(0, at) + text.substr(at + 1));
  }
}

TEST(LogLineLayout, MeansWhatItsFieldsMean) {
  for (const std::string& line : kLines)
    ForEachChange(line, "09afAFgG@`-:./ \t!+x\x10\x80", ExpectSameMeaning);
}

// A download takes the unit's lines straight from the link's runs; any
// reply, read so, must mean what it means read one byte at a time (which
// reads every line as text): the same result, records, lines sent and
// bytes left unread.
TEST(LogLineLayout, ALogReadInRunsMeansWhatItMeansByteByByte) {
  struct Outcome {
    Result result;
    std::vector<OduPhdRecord> ring;
    std::vector<std::string> sent;
    std::string unread;
  };
  const auto download = [](const std::string& reply, uint32_t start,
                           size_t runSize) {
    testing::ScriptedConnection unit({reply, reply});
    unit.runSize = runSize;
    Outcome o{0, Ring(), {}, {}};
    o.result = unit.GetPHD(o.ring.data(), start, 2);
    o.sent = unit.sent;
    o.unread = unit.Unread();
    return o;
  };
  const std::string nul(1, '\0');
  for (const std::string& line : kLines) {
    const uint32_t start = ClaimedSlot(line);
    const std::string second =
        "2024-03-05 07:08:09 0001 0002 0003 0004 "
        "0005 0006 " +
        std::to_string(start + 1);
    ForEachChange(
        line + "\r\n" + second + "\r\nODU> ", "09aF:- !\r\n" + nul,
        [&](const std::string& reply) {
          const Outcome whole = download(reply, start, static_cast<size_t>(-1));
          const Outcome bytes = download(reply, start, 1);
          ASSERT_EQ(whole.result, bytes.result) << reply;
          ASSERT_EQ(std::memcmp(whole.ring.data(), bytes.ring.data(),
                                whole.ring.size() * sizeof(OduPhdRecord)),
                    0)
              << reply;
          ASSERT_EQ(whole.sent, bytes.sent) << reply;
          ASSERT_EQ(whole.unread, bytes.unread) << reply;
        });
  }
}

// A download reads many lines in a row; each keeps its own date, whatever
// the line before it had in common with it.
TEST(LogLineLayout, EachLineOfADownloadKeepsItsOwnDate) {
  const std::string dates[] = {
      "2024-02-28 23:59:59", "2024-02-29 00:00:00", "2024-03-29 00:00:00",
      "2025-03-29 00:00:00", "2025-03-29 12:34:56", "2025-03-28 12:34:56",
  };
  std::string reply;
  for (size_t slot = 0; slot < std::size(dates); ++slot)
    reply += dates[slot] + " 0001 0002 0003 0004 0005 0006 " +
             std::to_string(slot) + "\r\n";
  testing::ScriptedConnection unit({reply + "ODU> "});
  std::vector<OduPhdRecord> ring = Ring();
  ASSERT_EQ(unit.GetPHD(ring.data(), 0, std::size(dates)), 0u);
  for (size_t slot = 0; slot < std::size(dates); ++slot) {
    OduPhdRecord want;
    ASSERT_EQ(ParsePhdLine(&want, dates[slot] + " 1 2 3 4 5 6"), 0u);
    EXPECT_EQ(ring[slot].time, want.time) << dates[slot];
  }
}

}  // namespace
}  // namespace rv4410
