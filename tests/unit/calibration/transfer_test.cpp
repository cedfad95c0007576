/*
 * Checks how six sensor records travel to and from the unit as text. Reading sends one command and
 * parses the address blocks of the reply; writing sends one command per word and waits for a
 * prompt each time. A scripted connection supplies the replies and keeps the lines sent, so the
 * tests can compare results, stored records, commands and unread input. RecordWords supplies the
 * same record contents for both directions.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/scripted_connection.h"
#include "rv4410.h"

namespace rv4410 {
namespace {

using testing::ScriptedConnection;

using Words = std::vector<uint32_t>;  // eight words; empty: untouched

constexpr uint8_t kUntouched = 0xEE;

// Eight words of record i whose checksum is right (or off by one).
Words RecordWords(uint32_t i, bool goodSum = true) {
  // The last word starts at 0 and collects the wrapping sum of the other seven. For record 0 that
  // is 0xE4D4C100, and each further record adds 4, because i occurs in four of the words.
  Words w = {0x100 + i,      0x65000000 + i, 0xC17A0000, 0x42DAC000,
             0x3C000000 + i, 0x3F800000,     i,          0};
  for (int k = 0; k < 7; ++k) w[7] += w[k];
  if (!goodSum) w[7] += 1;
  return w;
}

// Forms one reply line, such as "c0: 00000100 65000000" and so on. The address text already ends
// in a space, so the first word goes without one.
std::string Block(uint32_t address, const Words& w) {
  std::string line;
  char text[16];
  std::snprintf(text, sizeof text, "%x: ", address);
  line = text;
  for (size_t k = 0; k < w.size(); ++k) {
    std::snprintf(text, sizeof text, k ? " %08x" : "%08x", w[k]);
    line += text;
  }
  return line + "\r\n";
}

std::string AllBlocks() {
  std::string reply;
  // Addresses count words, so records lie 8 apart, from c0 to e8.
  for (uint32_t i = 0; i < 6; ++i) reply += Block(0xC0 + 8 * i, RecordWords(i));
  return reply;
}

Words WordsOf(const OduSensor& s) {
  Words w(8);
  std::memcpy(w.data(), &s, sizeof s);
  return w;
}

bool Untouched(const OduSensor& s) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
  for (size_t i = 0; i < sizeof s; ++i)
    if (bytes[i] != kUntouched) return false;
  return true;
}

// One scripted reply with the result and the record contents it should leave.
struct GetSensorCase {
  const char* name;
  std::string reply;
  Result result;
  std::vector<Words> records;  // expected, per record
};

TEST(GetSensor, StoresEachBlockInItsRecordUntilThePrompt) {
  // Its last word is not the sum of the others, 0x77777777, so a junk block that was checked
  // rather than ignored would turn the result into 13.
  const Words junk(8, 0x11111111);
  const std::vector<Words> all = {RecordWords(0), RecordWords(1),
                                  RecordWords(2), RecordWords(3),
                                  RecordWords(4), RecordWords(5)};
  // Blocks are stored as they arrive, so a failure keeps what came before it. In the bad checksum
  // case the third record is stored too, and the fourth is not. The unit's own error lines are
  // mapped to result codes: "! 1" gives 22 and "! 3" gives 13.
  const GetSensorCase cases[] = {
      {"every block", AllBlocks() + "ODU> ", 0, all},
      {"blocks at c4 and f0 ignored",
       Block(0xC4, junk) + AllBlocks() + Block(0xF0, junk) + "ODU> ", 0, all},
      {"blank lines skipped", "\r\n" + AllBlocks() + "\r\nODU> ", 0, all},
      {"bad checksum in the third block",
       Block(0xC0, RecordWords(0)) + Block(0xC8, RecordWords(1)) +
           Block(0xD0, RecordWords(2, false)) + Block(0xD8, RecordWords(3)) +
           "ODU> ",
       13,
       {RecordWords(0), RecordWords(1), RecordWords(2, false), {}, {}, {}}},
      {"absent blocks keep the caller's records",
       Block(0xE8, RecordWords(5)) + Block(0xC8, RecordWords(1)) + "ODU> ",
       0,
       {{}, RecordWords(1), {}, {}, {}, RecordWords(5)}},
      {"a repeated block: the later wins",
       Block(0xD8, RecordWords(4)) + Block(0xD8, RecordWords(3)) + "ODU> ",
       0,
       {{}, {}, {}, RecordWords(3), {}, {}}},
      {"missing words read as 0",
       "c0: 5 0 0 0 0 0 0 5\r\nODU> ",
       0,
       {{5, 0, 0, 0, 0, 0, 0, 5}, {}, {}, {}, {}, {}}},
      {"error line",
       "! 1: unknown command\r\nODU> ",
       22,
       {{}, {}, {}, {}, {}, {}}},
      {"error line after a block",
       Block(0xC0, RecordWords(0)) + "! 3: bad address\r\nODU> ",
       13,
       {RecordWords(0), {}, {}, {}, {}, {}}},
      {"unit falls silent",
       Block(0xC0, RecordWords(0)),
       err::kTimeout,
       {RecordWords(0), {}, {}, {}, {}, {}}},
  };
  for (const GetSensorCase& c : cases) {
    ScriptedConnection unit({c.reply});
    OduSensor sensors[6];
    // The fill lets the loop below tell a record that was left alone from one that was written.
    std::memset(sensors, kUntouched, sizeof sensors);
    EXPECT_EQ(unit.GetSensor(sensors), c.result) << c.name;
    // A single request has to serve all six records, and a failed reply must not cause a second
    // one.
    EXPECT_EQ(unit.sent, std::vector<std::string>{"APB c0"}) << c.name;
    for (size_t i = 0; i < 6; ++i) {
      if (c.records[i].empty())
        EXPECT_TRUE(Untouched(sensors[i])) << c.name << ", record " << i;
      else
        EXPECT_EQ(WordsOf(sensors[i]), c.records[i])
            << c.name << ", record " << i;
    }
  }
}

TEST(GetSensor, StopsReadingAtABadChecksum) {
  ScriptedConnection unit({Block(0xC0, RecordWords(0, false)) +
                           Block(0xC8, RecordWords(1)) + "ODU> "});
  OduSensor sensors[6];
  // The records stay uninitialised because only the result and the unread input matter here.
  EXPECT_EQ(unit.GetSensor(sensors), 13u);
  // The good block and the prompt after the bad one are still waiting, so reading ended at that
  // line.
  EXPECT_EQ(unit.Unread(), Block(0xC8, RecordWords(1)) + "ODU> ");
}

TEST(GetSensor, ReturnsASendFailureWithoutTouchingTheRecords) {
  ScriptedConnection unit({AllBlocks() + "ODU> "});
  // Index 0 is the first line sent, so the request itself fails although a full reply is ready.
  unit.failSendAt = 0;
  OduSensor sensors[6];
  std::memset(sensors, kUntouched, sizeof sensors);
  EXPECT_EQ(unit.GetSensor(sensors), 10054u);
  for (const OduSensor& s : sensors) EXPECT_TRUE(Untouched(s));
}

// Every word write, read back from the lines sent; the write at index
// failAt fails.
class WordWriter : public ScriptedConnection {
 public:
  // One prompt for each of the 48 writes, six records of eight words.
  WordWriter() : ScriptedConnection(std::vector<std::string>(48, "ODU> ")) {
    // The member initialisers below have run before this body, so failure already holds its value.
    sendFailure = failure;
  }
  // An index of -1 matches no send, so every write succeeds.
  void set_fail_at(int index) { failSendAt = failAt = index; }
  std::vector<std::pair<uint32_t, uint32_t>> writes() const {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    for (const std::string& line : sent) {
      unsigned address = 0, value = 0;
      // A line of another form is left out, so the caller has to check the number of writes before
      // indexing them.
      if (std::sscanf(line.c_str(), "APM %x, %x", &address, &value) == 2)
        words.emplace_back(address, value);
    }
    return words;
  }
  int failAt = -1;
  Result failure = err::kTimeout;
};

TEST(SetSensor, WritesTheFortyEightWordsInAddressOrder) {
  OduSensor sensors[6];
  for (uint32_t i = 0; i < 6; ++i) {
    const Words w = RecordWords(i);
    std::memcpy(&sensors[i], w.data(), sizeof(OduSensor));
  }
  // No failure, then the first write, one in the middle of a record and the last.
  for (int failAt : {-1, 0, 20, 47}) {
    WordWriter unit;
    unit.set_fail_at(failAt);
    EXPECT_EQ(unit.SetSensor(sensors), failAt < 0 ? 0u : unit.failure);
    // The line that fails is still recorded as sent, so a failure at 20 leaves 21 writes and
    // nothing after them.
    const size_t expected = failAt < 0 ? 48 : static_cast<size_t>(failAt) + 1;
    ASSERT_EQ(unit.writes().size(), expected) << failAt;
    for (size_t k = 0; k < expected; ++k) {
      EXPECT_EQ(unit.writes()[k].first, 0xC0 + k) << failAt;
      // Write 20, for example, is word 4 of record 2: 0x3C000002 at address 0xD4.
      EXPECT_EQ(unit.writes()[k].second, RecordWords(k / 8)[k % 8]) << failAt;
    }
  }
}

TEST(SensorTransferExports, RefuseAnUnknownHandle) {
  // Valid storage, so that the handle is the only reason for the refusal.
  OduSensor sensors[6] = {};
  EXPECT_EQ(odu_GetSensor(0, sensors), 6u);
  EXPECT_EQ(odu_SetSensor(257, sensors), 6u);
}

}  // namespace
}  // namespace rv4410
