/*
 * Checks how LOG and MEASURE replies become records, first one line at a time and then through
 * whole exchanges. The line tests hand text straight to ParsePhdLine and ParseLogLine. The
 * exchange tests script a unit's replies in a ScriptedConnection, call GetPHD or MeasurePHD on it,
 * and then compare the result, the commands kept in sent and the records. Ring records start out
 * filled with 0xEE, so a slot that was written can be told from one that was left alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/log_parser.h"
#include "common/scripted_connection.h"

namespace rv4410 {
namespace {

using testing::ScriptedConnection;

// A LOG line for ring slot `slot`, its first code marking the slot too.
std::string LogLine(uint32_t slot, const char* date = "2024.03.05 07:08:09") {
  char line[96];
  // Date and time make six fields and the codes six more, so the slot is field 12 counted from 0,
  // where the LOG parser looks for it. Slot 14998 gives the first code 3a96 and the last field
  // 14998.
  std::snprintf(line, sizeof line, "%s %04x 1 2 3 4 8000 %u\r\n", date,
                slot & 0xFFFF, slot);
  return line;
}

// The ring has its full size even for tests of two or three lines, because a record is stored at
// its slot number, which can be as high as 14999.
std::vector<OduPhdRecord> FullRing() {
  std::vector<OduPhdRecord> ring(LogRingSize);
  std::memset(ring.data(), 0xEE, ring.size() * sizeof(OduPhdRecord));
  return ring;
}

// Compares whole records as bytes. A line whose time and codes were all 0xEE bytes would pass as
// untouched, so test lines must not use such values.
bool Untouched(const OduPhdRecord& r) {
  OduPhdRecord fresh;
  std::memset(&fresh, 0xEE, sizeof fresh);
  return std::memcmp(&r, &fresh, sizeof r) == 0;
}

// The result and the record are checked together because a line without fields succeeds yet stores
// nothing, while a line with a date but no codes stores zeros. A code wider than 16 bits loses its
// upper part: 1ABCD is kept as ABCD.
TEST(ParsePhdLine, StoresTimeAndLow16BitsOfTheCodes) {
  struct Case {
    const char* line;
    Result result;
    int32_t time;
    uint16_t code0, code5;
  };
  // Two bytes of the 0xEE fill, which is what a code holds when the line stored nothing.
  const uint16_t kKeep = 0xEEEE;
  const Case cases[] = {
      {"2024.03.05 07:08:09 1ABCD 0 0 0 0 8000", 0, 1709622489, 0xABCD, 0x8000},
      {"2024-03-05/07.08.09 1 2 3 4 5 6", 0, 1709622489, 1, 6},
      {"2024.03.05 07:08:09", 0, 1709622489, 0, 0},  // missing codes are 0
      {"2024.03.05 24:00:00 0 0 0 0 0 0", 0, 1709683200, 0, 0},  // next day
      {"1969.12.31 23:59:59 1 1 1 1 1 1", 0, ODU_TIME_INVALID, 1, 1},
      {"2100.01.01 00:00:00 1 1 1 1 1 1", 0, ODU_TIME_INVALID, 1, 1},
      {"", 0, static_cast<int32_t>(0xEEEEEEEE), kKeep, kKeep},
      {"  ", 0, static_cast<int32_t>(0xEEEEEEEE), kKeep, kKeep},
      {"! 3: no data", 13, static_cast<int32_t>(0xEEEEEEEE), kKeep, kKeep},
  };
  for (const Case& c : cases) {
    OduPhdRecord r;
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_EQ(ParsePhdLine(&r, c.line), c.result) << c.line;
    EXPECT_EQ(r.time, c.time) << c.line;
    EXPECT_EQ(r.code[0], c.code0) << c.line;
    EXPECT_EQ(r.code[5], c.code5) << c.line;
  }
}

// The slot is reduced by the ring size before it is compared, so 15003 is accepted as 3. The
// remainder of -1 stays -1, so it does not pass for slot 14999. The clamped 2147483647 leaves
// 8647.
TEST(ParseLogLine, AcceptsOnlyTheExpectedSlot) {
  struct Case {
    std::string line;
    uint32_t expected;
    Result result;
    bool stored;
  };
  const Case cases[] = {
      {"2024.03.05 07:08:09 1 2 3 4 5 6 7", 7, 0, true},
      {"2024.03.05 07:08:09 1 2 3 4 5 6 15003", 3, 0, true},
      {"2024.03.05 07:08:09 1 2 3 4 5 6 8", 7, 9, false},
      {"2024.03.05 07:08:09 1 2 3 4 5 6 -1", 14999, 9, false},
      // Read as atoi reads it: past the 32-bit range it stays at INT32_MAX.
      {"2024.03.05 07:08:09 1 2 3 4 5 6 2147483648", 8647, 0, true},
      {"2024.03.05 07:08:09 1 2 3 4 5 6", 7, 0, false},  // no slot: skipped
      {"! 1: bad command", 7, 22, false},
  };
  for (const Case& c : cases) {
    std::vector<OduPhdRecord> ring = FullRing();
    EXPECT_EQ(ParseLogLine(ring.data(), c.line, c.expected), c.result)
        << c.line;
    // Only the expected slot is looked at; for a refused line this shows that the slot check comes
    // before the store.
    EXPECT_EQ(!Untouched(ring[c.expected]), c.stored) << c.line;
  }
}

// The start is taken modulo 15000, so 4294967295 becomes 2295, since 286331 * 15000 is 4294965000.
// The count goes out as given, even when it is far larger than the ring.
TEST(GetPHD, SendsTheReducedStartAndCountUnchanged) {
  const std::pair<uint32_t, const char*> cases[] = {
      {15000, "LOG 0, 5"},
      {4294967295u, "LOG 2295, 5"},
      {14999, "LOG 14999, 5"}};
  for (const auto& [start, command] : cases) {
    ScriptedConnection unit({"ODU> "});
    std::vector<OduPhdRecord> ring = FullRing();
    EXPECT_EQ(unit.GetPHD(ring.data(), start, 5), 0u);
    EXPECT_EQ(unit.sent, std::vector<std::string>{command});
    // A prompt with no lines before it is a successful empty download, even though five records
    // were asked for.
    for (const OduPhdRecord& r : ring) ASSERT_TRUE(Untouched(r));
  }
  ScriptedConnection unit({"ODU> "});
  std::vector<OduPhdRecord> ring = FullRing();
  (void)unit.GetPHD(ring.data(), 0, 4294967295u);
  EXPECT_EQ(unit.sent[0], "LOG 0, 4294967295");
}

// The third line names slot 15000, which is slot 0 of the ring. The download has to reduce both
// its own running slot and the number in the line for the two to agree.
TEST(GetPHD, FillsExactlyTheSlotsReadAndWrapsAtTheRingEnd) {
  ScriptedConnection unit(
      {LogLine(14998) + LogLine(14999) + LogLine(15000) + "ODU> "});
  std::vector<OduPhdRecord> ring = FullRing();
  ASSERT_EQ(unit.GetPHD(ring.data(), 14998, 3), 0u);
  // The whole ring is walked so that a record stored in a wrong place is found wherever it landed.
  for (uint32_t slot = 0; slot < LogRingSize; ++slot) {
    const bool read = slot == 14998 || slot == 14999 || slot == 0;
    ASSERT_EQ(!Untouched(ring[slot]), read) << slot;
  }
  EXPECT_EQ(ring[14999].code[0], 14999);
  // The code field still holds 15000: only the slot number is reduced by the ring size, not the
  // codes.
  EXPECT_EQ(ring[0].code[0], 15000 & 0xFFFF);
  EXPECT_EQ(ring[0].time, 1709622489);
}

TEST(GetPHD, AsksAgainAfterASlotOutOfOrder) {
  // Second line repeats the first slot; the rest of that reply is dropped.
  const std::string bad = LogLine(5) + LogLine(5) + LogLine(7) + "ODU> ";
  // Slot 6 is found only in this reply, so its code later proves that the third try filled the
  // ring.
  const std::string good = LogLine(5) + LogLine(6) + LogLine(7) + "ODU> ";
  ScriptedConnection unit({bad, bad, good});
  std::vector<OduPhdRecord> ring = FullRing();
  ASSERT_EQ(unit.GetPHD(ring.data(), 5, 3), 0u);
  EXPECT_EQ(unit.sent, std::vector<std::string>(3, "LOG 5, 3"));
  EXPECT_EQ(ring[6].code[0], 6);
  // Each bad reply has to be read up to its prompt before LOG is sent again. If its leftover line
  // for slot 7 stayed in the link, the next try would take it as its first line and fail too.
  EXPECT_EQ(unit.Unread(), "");
}

TEST(GetPHD, GivesUpAfterSixteenTries) {
  const std::string bad = LogLine(5) + LogLine(9) + "ODU> ";
  // Twenty replies are more than the sixteen tries, so it is GetPHD that stops and not the script
  // running out.
  ScriptedConnection unit(std::vector<std::string>(20, bad));
  std::vector<OduPhdRecord> ring = FullRing();
  EXPECT_EQ(unit.GetPHD(ring.data(), 5, 2), err::kInvalidBlock);
  EXPECT_EQ(unit.sent.size(), 16u);
  EXPECT_FALSE(Untouched(ring[5]));  // stored before each mismatch
  EXPECT_TRUE(Untouched(ring[6]));
}

// Unlike a wrong slot, these failures are not retried. A good line before the failure makes no
// difference, and neither does an error line that comes first.
TEST(GetPHD, EndsAtOnceOnAFailedReadOrAnErrorLine) {
  struct Case {
    std::string reply;
    Result result;
  };
  const Case cases[] = {
      {LogLine(0), err::kTimeout},
      {LogLine(0) + "! 1: bad command\r\nODU> ", err::kBadCommand},
      {"! 3: busy\r\nODU> ", err::kInvalidData},
  };
  for (const Case& c : cases) {
    // Three copies of the reply leave room for further tries, so one command sent means that
    // GetPHD chose to stop.
    ScriptedConnection unit(std::vector<std::string>(3, c.reply));
    std::vector<OduPhdRecord> ring = FullRing();
    EXPECT_EQ(unit.GetPHD(ring.data(), 0, 2), c.result) << c.reply;
    EXPECT_EQ(unit.sent.size(), 1u) << c.reply;
  }
}

TEST(GetPHD, RetriesAFailedSendAndAReplyCutWhileDiscarding) {
  {
    ScriptedConnection unit(std::vector<std::string>(20, "ODU> "));
    unit.failSendAt = 0;
    std::vector<OduPhdRecord> ring = FullRing();
    EXPECT_EQ(unit.GetPHD(ring.data(), 0, 1), 0u);
    // The failed send is counted in sent as well, so two entries are one failure and one success.
    EXPECT_EQ(unit.sent.size(), 2u);
  }
  {
    // Out of order, then silence before the prompt: the try fails with the
    // read's code and the next try follows.
    ScriptedConnection unit({LogLine(1), LogLine(0) + "ODU> "});
    std::vector<OduPhdRecord> ring = FullRing();
    EXPECT_EQ(unit.GetPHD(ring.data(), 0, 1), 0u);
    EXPECT_EQ(unit.sent.size(), 2u);
  }
}

// An empty line between two records neither ends the reply nor clears the record, and the later
// record replaces the earlier one.
TEST(MeasurePHD, KeepsTheLastRecordLine) {
  ScriptedConnection unit(
      {"2024.03.05 07:08:09 1 2 3 4 5 6\r\n"
       "\r\n"
       "2024.03.05 07:08:10 a b c d e f\r\nODU> "});
  OduPhdRecord r{};
  ASSERT_EQ(unit.MeasurePHD(&r), 0u);
  EXPECT_EQ(unit.sent, std::vector<std::string>{"MEASURE"});
  EXPECT_EQ(r.time, 1709622490);
  EXPECT_EQ(r.code[0], 0xa);
  EXPECT_EQ(r.code[5], 0xf);

  // Negotiation lines after the record are no record.
  ScriptedConnection negotiating(
      {"2024.03.05 07:08:09 1 2 3 4 5 6\r\n\xff\xfb\x01\xff\xf1\r\n"
       "\xff\xfd\x03\r\nODU> "});
  // Cleared so that values left from the exchange above cannot pass for those of this one.
  std::memset(&r, 0, sizeof r);
  ASSERT_EQ(negotiating.MeasurePHD(&r), 0u);
  EXPECT_EQ(r.time, 1709622489);
  EXPECT_EQ(r.code[5], 6);

  ScriptedConnection failing({"! 1: bad command\r\nODU> "});
  EXPECT_EQ(failing.MeasurePHD(&r), err::kBadCommand);
  // The record line is complete, but without the prompt the exchange still ends in a timeout.
  ScriptedConnection silent({"2024.03.05 07:08:09 1 2 3 4 5 6\r\n"});
  EXPECT_EQ(silent.MeasurePHD(&r), err::kTimeout);
}

}  // namespace
}  // namespace rv4410
