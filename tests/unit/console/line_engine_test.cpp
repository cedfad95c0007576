/*
 * Checks how a console reply is cut into lines and how those lines become a command's result.
 * ReadLine is fed raw bytes, Execute sends one line and reads a scripted reply, and the small
 * parsers behind them are checked on their own from tables. Several tests also compare the bytes
 * left unread, because whatever one call leaves behind is what the next read gets.
 */
#include <gtest/gtest.h>

#include "base/text.h"
#include "common/scripted_connection.h"
#include "common/test_connections.h"

namespace rv4410 {
namespace {

using testing::ScriptedConnection;

struct ReadLineCase {
  std::string bytes;
  std::vector<std::string> lines;  // lines read before the stream runs dry
};

// The link hands bytes out in runs of any size: one byte, a few, all.
constexpr size_t kRunSizes[] = {1, 2, 3, 7, static_cast<size_t>(-1)};

// CR LF ends a line and is dropped, while a lone CR, a lone LF and a NUL simply vanish, even a NUL
// between CR and LF. A ':', '>' or '#' followed by a blank also ends a line, but there both
// characters stay in it: "root# exit" gives "root# " and then "exit".
TEST(ReadLine, EndsLinesAtCrLfAndAfterPromptPairs) {
  const std::string nul(1, '\0');
  const ReadLineCase cases[] = {
      {"abc\r\n", {"abc"}},
      {"abc\ndef\r\n", {"abcdef"}},
      {"a" + nul + "b\r" + nul + "\n", {"ab"}},
      {"a:" + nul + " b\r\n", {"a: ", "b"}},
      {"molva login: ", {"molva login: "}},
      {"ODU> ", {"ODU> "}},
      {"root# exit\r\n", {"root# ", "exit"}},
      {"Model\t\t: RV44\r\n", {"Model\t\t: ", "RV44"}},
      {"a\rb\r\n", {"ab"}},
      {"\r\n\r\n", {"", ""}},
      {"\xff\xfd\x18"
       "banner\r\n",
       {"\xff\xfd\x18"
        "banner"}},
  };
  for (const ReadLineCase& c : cases) {
    for (size_t runSize : kRunSizes) {
      ScriptedConnection unit;
      unit.input = c.bytes;
      unit.runSize = runSize;
      std::string line;
      for (const std::string& expected : c.lines) {
        ASSERT_EQ(unit.ReadLine(&line), 0u) << c.bytes << " runs " << runSize;
        EXPECT_EQ(line, expected) << c.bytes << " runs " << runSize;
      }
      EXPECT_EQ(unit.ReadLine(&line), err::kTimeout) << c.bytes;
    }
  }
}

TEST(ReadLine, KeepsWhatItGatheredWhenTheReadFails) {
  ScriptedConnection unit;
  unit.input = "partial";
  std::string line;
  EXPECT_EQ(unit.ReadLine(&line), err::kTimeout);
  EXPECT_EQ(line, "partial");
}

// The byte that would overfill the line is read and lost, no byte after it.
TEST(ReadLine, GivesUpOnALineThatNeverEnds) {
  for (size_t runSize : {size_t{1}, size_t{1000}, static_cast<size_t>(-1)}) {
    ScriptedConnection unit;
    unit.input.assign(kMaxReceivedLine + 10, 'x');
    unit.runSize = runSize;
    std::string line;
    EXPECT_EQ(unit.ReadLine(&line), err::kInvalidData) << runSize;
    EXPECT_EQ(line.size(), kMaxReceivedLine) << runSize;
    // Of the limit plus 10 bytes sent, the line holds the limit, one is lost and 9 remain.
    EXPECT_EQ(unit.Unread().size(), 9u) << runSize;
  }
}

// Lines far past any buffer the reader gathers them in, ending exactly at
// and around the length limit.
TEST(ReadLine, KeepsEveryByteOfLongLines) {
  const auto text = [](size_t n) {
    std::string t;
    // The characters run from '!' to 'z', so the text contains ':', '#' and '>' but no blank, CR
    // or LF that could end the line early.
    for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>('!' + i % 90));
    return t;
  };
  const std::string lines[] = {text(255),
                               text(256),
                               text(257),
                               text(1000),
                               text(255) + "#",
                               text(kMaxReceivedLine),
                               text(kMaxReceivedLine - 1) + ">"};
  for (const std::string& expected : lines) {
    for (size_t runSize : kRunSizes) {
      ScriptedConnection unit;
      const bool pair = expected.back() == '#' || expected.back() == '>';
      unit.input = expected + (pair ? " " : "\r\n") + "next\r\n";
      unit.runSize = runSize;
      std::string line;
      ASSERT_EQ(unit.ReadLine(&line), 0u) << expected.size();
      // Neither CR LF nor the blank of a pair counts towards the limit: the last entry is read as
      // kMaxReceivedLine + 1 characters.
      EXPECT_EQ(line, pair ? expected + " " : expected) << expected.size();
      EXPECT_EQ(unit.Unread(), "next\r\n") << expected.size();
      ASSERT_EQ(unit.ReadLine(&line), 0u) << expected.size();
      EXPECT_EQ(line, "next") << expected.size();
    }
  }
}

TEST(IsPrompt, MatchesOnlyTheExactPrompt) {
  testing::NetUnit unit;
  EXPECT_EQ(unit.IsPrompt("ODU> "), 1);
  for (const char* other : {"odu> ", "ODU>", "ODU> x", " ODU> ", ""})
    EXPECT_EQ(unit.IsPrompt(other), 0) << other;
}

struct ExecuteCase {
  std::string reply;
  Result result;
  std::string unread;
};

// Lines are taken two at a time, and a prompt ends the reply only as the first of its pair: "note"
// uses up one "ODU> ", so a second is needed. "! 1: bad" already makes two lines, split after the
// colon and blank, so its prompt stays unread, while "!2" takes the prompt as its partner.
TEST(Execute, PairsLinesAndMapsErrorLines) {
  const ExecuteCase cases[] = {
      {"ODU> ", 0, ""},
      {"\r\n\r\nODU> ", 0, ""},
      {"! 1: bad\r\nODU> ", err::kBadCommand, "ODU> "},
      {"! 3: data\r\nODU> ", err::kInvalidData, "ODU> "},
      {"!2\r\nODU> ", err::kInvalidFunction, ""},
      {"!1: bad\r\nODU> ", err::kInvalidFunction, "ODU> "},
      {"note\r\nODU> ODU> ", 0, ""},
      {"no prompt\r\n", err::kTimeout, ""},
  };
  for (const ExecuteCase& c : cases) {
    ScriptedConnection unit({c.reply});
    EXPECT_EQ(unit.Execute("STOP"), c.result) << c.reply;
    EXPECT_EQ(unit.Unread(), c.unread) << c.reply;
    EXPECT_EQ(unit.sent, std::vector<std::string>{"STOP"});
  }
}

TEST(Execute, ReturnsASendFailureWithoutReading) {
  ScriptedConnection unit({"ODU> "});
  unit.failSendAt = 0;
  EXPECT_EQ(unit.Execute("STOP"), 10054u);
}

// The first field must start with '!', leading blanks aside. A second field of 1 gives 22 and 3
// gives 13; another value or none gives 1, as for "!1: bad", whose second field is "bad".
TEST(ParseErrorLine, ReadsTheCodeFromTheSecondField) {
  const std::pair<const char*, Result> cases[] = {
      {"", 0},        {"ok", 0},         {"!", 1},     {"! 1: bad", 22},
      {"!1: bad", 1}, {"! 3: data", 13}, {"! 0", 1},   {"! 2: x", 1},
      {"  ! 1", 22},  {"!x 3", 13},      {"x ! 1", 0},
  };
  for (const auto& [line, result] : cases)
    EXPECT_EQ(ParseErrorLine(line), result) << line;
}

TEST(GetField, SplitsAtRunsOfDelimitersAndTrims) {
  struct Case {
    const char* line;
    int index;
    const char* delimiters;
    const char* field;
  };
  const Case cases[] = {
      {"a::b", 1, ":", "b"},
      {"a", 3, ":", ""},
      {" x ", 0, ":", "x"},
      {"::a", 0, ":", "a"},
      {"2024.03-05/07", 3, kFieldDelimiters, "07"},
      {"Model\t\t: RV44", 1, ":", "RV44"},
      {"", 0, ":", ""},
      {"a:b", -1, ":", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetField(c.line, c.index, c.delimiters), c.field) << c.line;
}

// Reading stops at the first character that is no hex digit, without an error: "0x1F" stops at the
// x and gives 0, just like empty text.
TEST(ParseHex, ReadsUpToEightLeadingDigits) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"1f", 31},      {"FFFFFFFF1", 0xFFFFFFFF},
      {"12g4", 0x12},  {"0x1F", 0},
      {" 1F", 0},      {"", 0},
      {"00000005", 5}, {"aBcD", 0xABCD},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(ParseHex(text), value) << text;
}

TEST(ValidateConsoleLine, RefusesLineBreaksAndEveryControlByte) {
  EXPECT_EQ(ValidateConsoleLine("STATUS"), 0u);
  EXPECT_EQ(ValidateConsoleLine(""), 0u);
  // Bytes from 0x80 up are negative where char is signed, so a plain comparison with the blank
  // would wrongly refuse them.
  EXPECT_EQ(ValidateConsoleLine("~ \x80\xfe"), 0u);
  for (const char* bad : {"a\nSTATUS", "a\r", "\n", "\x7f\x7fPERIOD 1", "ab\bc",
                          "\x15PERIOD 1", "\t", "x\x1f", "\x1b[A"})
    EXPECT_EQ(ValidateConsoleLine(bad), err::kInvalidParameter) << bad;
  EXPECT_EQ(ValidateConsoleLine(nullptr), err::kInvalidParameter);
}

}  // namespace
}  // namespace rv4410
