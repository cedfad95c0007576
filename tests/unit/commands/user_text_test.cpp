#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/user_text.h"
#include "common/scripted_connection.h"

namespace rv4410 {
namespace {

using testing::ScriptedConnection;

// The APB replies of a unit holding `text` (zero-padded to the window).
std::vector<std::string> BlockReplies(const std::string& text) {
  std::vector<uint8_t> window(kUserTextBytes, 0);
  std::memcpy(window.data(), text.data(), std::min(text.size(), window.size()));
  std::vector<std::string> replies;
  for (uint32_t block = 0; block < 14; ++block) {
    std::string reply;
    for (uint32_t line = 0; line < 16; ++line) {
      const uint32_t first = block * 128 + line * 8;
      char buffer[128];
      int n = std::snprintf(buffer, sizeof buffer,
                            "%03x:", kUserTextFirstWord + first);
      for (uint32_t k = 0; k < 8; ++k) {
        const uint8_t* b = &window[4 * (first + k)];
        const uint32_t word =
            b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
        n += std::snprintf(buffer + n, sizeof buffer - n, " %08x", word);
      }
      reply += std::string(buffer) + "\r\n";
    }
    replies.push_back(reply + "ODU> ");
  }
  return replies;
}

std::vector<std::string> Commands(const char* verb, uint32_t first,
                                  uint32_t last, uint32_t step) {
  std::vector<std::string> out;
  for (uint32_t a = first; a <= last; a += step) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s %x", verb, a);
    out.push_back(buffer);
  }
  return out;
}

TEST(ReadWord, TakesTheLastValueBeforeThePrompt) {
  struct Case {
    std::string reply;
    Result result;
    uint32_t value;
  };
  const uint32_t kOld = 0x5A5A5A5A;
  const Case cases[] = {
      {"15: 0000abcd\r\nODU> ", 0, 0xABCD},
      {"\r\n15: 00000001\r\n15: 00000002\r\nODU> ", 0, 2},
      // No pair that holds a word: no value.
      {"ODU> ", err::kInvalidData, kOld},
      {"\xff\xfb\x01\r\n\xff\xfd\x03\r\nODU> ", err::kInvalidData, kOld},
      // "bad" would parse as 0xBAD: a failed read is no value.
      {"! 1: bad command\r\nODU> ", err::kBadCommand, kOld},
      {"15: 00000007\r\n! 3: data\r\nODU> ", err::kInvalidData, kOld},
      {"15: 00000007\r\n", err::kTimeout, kOld},
      // Negotiation between the value and the prompt, as lines of its own.
      {"15: 00000005\r\n\xff\xfb\x01\xff\xf1\r\n\xff\xfd\x03\r\nODU> ", 0, 5},
      // Keyed otherwise: the last pair that holds a word, unless the
      // word's own key came.
      {"Word 15: 00000005\r\nODU> ", 0, 5},
      {"16: 00000009\r\nODU> ", 0, 9},
      {"15: 00000003\r\n16: 00000009\r\nODU> ", 0, 3},
  };
  for (const Case& c : cases) {
    ScriptedConnection unit({c.reply});
    uint32_t value = kOld;
    EXPECT_EQ(unit.ReadWord(21, &value), c.result) << c.reply;
    EXPECT_EQ(value, c.value) << c.reply;
    EXPECT_EQ(unit.sent, std::vector<std::string>{"APM 15"});
  }
}

TEST(WriteWord, SendsAddressAndEightDigitsAndMapsErrorLines) {
  const std::pair<std::string, Result> cases[] = {
      {"ODU> ", 0},
      {"ok\r\nODU> ", 0},
      {"! 1: bad command\r\nODU> ", err::kBadCommand},
      {"", err::kTimeout},
  };
  for (const auto& [reply, result] : cases) {
    ScriptedConnection unit({reply});
    EXPECT_EQ(unit.WriteWord(22, 0xABCD), result) << reply;
    EXPECT_EQ(unit.sent, std::vector<std::string>{"APM 16, 0000abcd"});
  }
  ScriptedConnection unit({"ODU> "});
  (void)unit.WriteWord(0x7ff, 0xFFFFFFFF);
  EXPECT_EQ(unit.sent[0], "APM 7ff, ffffffff");
}

TEST(SetUserText, WritesWordsUpToAndIncludingTheFirstZeroWord) {
  struct Case {
    std::string text;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"abc", {"APM 100, 00636261", "APM 101, 00000000"}},
      {"abcd", {"APM 100, 64636261", "APM 101, 00000000"}},
      {"", {"APM 100, 00000000"}},
      {"abcde",
       {"APM 100, 64636261", "APM 101, 00000065", "APM 102, 00000000"}},
  };
  for (const Case& c : cases) {
    ScriptedConnection unit(std::vector<std::string>(4, "ODU> "));
    EXPECT_EQ(unit.SetUserText(c.text.c_str()), 0u) << c.text;
    EXPECT_EQ(unit.sent, c.sent) << c.text;
  }
}

TEST(SetUserText, FillsTheWindowWithoutAZeroWordAndSendsNoMore) {
  const std::string text(kUserTextBytes + 100, 'x');
  ScriptedConnection unit(std::vector<std::string>(2000, "ODU> "));
  EXPECT_EQ(unit.SetUserText(text.c_str()), 0u);
  ASSERT_EQ(unit.sent.size(), 1792u);
  EXPECT_EQ(unit.sent.back(), "APM 7ff, 78787878");
}

TEST(SetUserText, StopsAtTheFirstFailedWrite) {
  ScriptedConnection unit({"ODU> ", "! 3: data\r\nODU> ", "ODU> "});
  EXPECT_EQ(unit.SetUserText("abcdefghijkl"), err::kInvalidData);
  EXPECT_EQ(unit.sent.size(), 2u);
}

TEST(ParseBlockLine, StoresEightWordsInsideTheWindowOnly) {
  struct Case {
    std::string line;
    size_t firstByte;  // where the stored words begin
    size_t words;      // how many of them land in the window
  };
  const Case cases[] = {
      {"100: 1 2 3 4 5 6 7 8", 0, 8},
      {"7fc: 1 2 3 4 5 6 7 8", 4 * 0x6fc, 4},  // runs off the end
      {"0fc: 1 2 3 4 5 6 7 8", 0, 4},          // starts before the window
      {"ffffffff: 1 2 3 4 5 6 7 8", 0, 0},
      {"800: 1 2 3 4 5 6 7 8", 0, 0},
      {" ", 0, 0},  // no address
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> text(kUserTextBytes + 8, 0xEE);
    EXPECT_EQ(ParseBlockLine(text.data(), c.line), 0u) << c.line;
    size_t changed = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] != 0xEE) ++changed;
    EXPECT_EQ(changed, c.words * 4) << c.line;
    EXPECT_EQ(text[kUserTextBytes], 0xEE) << c.line;
    if (c.words) {
      EXPECT_NE(text[c.firstByte + 1], 0xEE) << c.line;
    }
  }
  std::vector<uint8_t> text(kUserTextBytes, 0);
  EXPECT_EQ(ParseBlockLine(text.data(), "100: 64636261"), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text.data())), "abcd");
  EXPECT_EQ(ParseBlockLine(text.data(), "! 1: bad"), err::kBadCommand);
}

TEST(GetUserText, ReadsBlocksUntilTheTextHasEnded) {
  struct Case {
    size_t length;
    uint32_t commands;
  };
  const Case cases[] = {
      {0, 2}, {127, 2}, {128, 3}, {600, 6}, {1664, 14}, {kUserTextBytes, 14},
  };
  for (const Case& c : cases) {
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text.push_back('a' + i % 26);
    ScriptedConnection unit(BlockReplies(text));
    std::vector<char> buffer(kUserTextBytes + 16, '\x7f');
    ASSERT_EQ(unit.GetUserText(buffer.data(), buffer.size()), 0u) << c.length;
    EXPECT_EQ(unit.sent,
              Commands("APB", 0x100, 0x100 + 128 * (c.commands - 1), 128))
        << c.length;
    EXPECT_EQ(std::string(buffer.data(), c.length), text);
    for (size_t i = c.length; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], '\0') << c.length << " at " << i;
  }
}

TEST(GetUserText, CopiesAsStrncpyWithinTheCallersSize) {
  const std::string text = "hello, unit";
  for (int32_t size : {-1, 0, 3, 11, 12, 20}) {
    ScriptedConnection unit(BlockReplies(text));
    std::vector<char> buffer(32, '\x7f');
    ASSERT_EQ(unit.GetUserText(buffer.data(), size), 0u) << size;
    for (int32_t i = 0; i < 32; ++i) {
      const char expected = i >= size                               ? '\x7f'
                            : i < static_cast<int32_t>(text.size()) ? text[i]
                                                                    : '\0';
      ASSERT_EQ(buffer[i], expected) << size << " at " << i;
    }
  }
}

TEST(GetUserText, KeepsTheLastCompleteBlockOnFailure) {
  const std::string text(300, 'q');
  std::vector<std::string> replies = BlockReplies(text);
  replies[1] = "! 3: data\r\nODU> ";
  ScriptedConnection unit(replies);
  std::vector<char> buffer(400, '\x7f');
  EXPECT_EQ(unit.GetUserText(buffer.data(), buffer.size()), err::kInvalidData);
  // The first block held all 300 characters and was copied.
  EXPECT_EQ(std::string(buffer.data(), 300), text);
  EXPECT_EQ(buffer[300], '\0');

  ScriptedConnection silent;
  std::vector<char> untouched(8, '\x7f');
  EXPECT_EQ(silent.GetUserText(untouched.data(), 8), err::kTimeout);
  EXPECT_EQ(std::string(untouched.data(), 8), std::string(8, '\x7f'));
}

}  // namespace
}  // namespace rv4410
