// Unit memory words (APM) and the user text kept in them (APB blocks).
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "commands/commands.h"
#include "commands/user_text.h"

namespace rv4410 {

namespace {

constexpr uint32_t kBlockWords = 128;
constexpr int kWordsPerLine = 8;

void PutWord(uint8_t* bytes, uint32_t word) {
  bytes[0] = static_cast<uint8_t>(word);
  bytes[1] = static_cast<uint8_t>(word >> 8);
  bytes[2] = static_cast<uint8_t>(word >> 16);
  bytes[3] = static_cast<uint8_t>(word >> 24);
}

uint32_t GetWord(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

Result ParseBlockLine(uint8_t* text, const std::string& line) {
  const char* l = line.c_str();
  if (l[0] == '!') return ParseErrorLine(l);
  const std::string first = GetField(l, 0, kFieldDelimiters);
  if (first.empty()) return 0;
  const uint64_t address = ParseHex(first.c_str());
  for (int k = 0; k < kWordsPerLine; ++k) {
    const uint64_t word = address + k;
    if (word < kUserTextFirstWord ||
        word >= kUserTextFirstWord + kUserTextWords)
      continue;
    const uint32_t value =
        ParseHex(GetField(l, k + 1, kFieldDelimiters).c_str());
    PutWord(text + 4 * (word - kUserTextFirstWord), value);
  }
  return 0;
}

namespace commands {

namespace {

// A pair's second line is a word only when it is all hex digits: Telnet
// negotiation that the unit sends mid-reply arrives as lines of its own and
// would otherwise read as the word 0.
bool WordValue(const char* line, uint32_t* word) {
  const std::string text = Trim(line);
  if (text.empty() || text.size() > 8) return false;
  for (char c : text)
    if (HexDigit(c) < 0) return false;
  *word = static_cast<uint32_t>(ParseHex(text.c_str()));
  return true;
}

}  // namespace

// Pairs as the status reply comes; each pair's second line is the word.
// A "!" reply is a failed read, not the value 0xBAD of "bad command". The
// pair keyed by the word's own address wins; otherwise the last pair that
// holds a word (a unit may key it "Word 15:"). None gives 13, so that a
// caller never goes on with a value the unit did not send.
Result ReadWord(Console& console, uint32_t address, uint32_t* value) {
  char command[24];
  std::snprintf(command, sizeof command, "APM %x", address);
  Result r = console.SendLine(command);
  if (r != 0) return r;
  bool keyed = false, found = false;
  uint32_t word = 0;
  r = console.ReadReply(ReplyShape::kStrictPairs, [&](const ReplyText& reply) {
    const Result error = ParseErrorLine(reply.text.c_str());
    if (error != 0) return error;
    uint32_t candidate = 0;
    if (!WordValue(reply.second(), &candidate)) return Result(0);
    const std::string first(reply.first());
    const std::string key = GetField(first.c_str(), 0, kFieldDelimiters);
    const bool ownKey = !key.empty() && ParseHex(key.c_str()) == address;
    if (ownKey || !keyed) {
      word = candidate;
      found = true;
      keyed = keyed || ownKey;
    }
    return Result(0);
  });
  if (r != 0) return r;
  if (!found) return err::kInvalidData;
  *value = word;
  return 0;
}

Result WriteWord(Console& console, uint32_t address, uint32_t value) {
  char command[32];
  std::snprintf(command, sizeof command, "APM %x, %08x", address, value);
  Result r = console.SendLine(command);
  if (r != 0) return r;
  return console.ReadReply(ReplyShape::kLines, [](const ReplyText& reply) {
    if (reply.read != 0) return reply.read;
    return ParseErrorLine(reply.text.c_str());
  });
}

Result SetUserText(Console& console, const char* text) {
  uint8_t buffer[kUserTextBytes] = {};
  size_t length = 0;
  while (length < kUserTextBytes && text[length]) ++length;
  std::memcpy(buffer, text, length);
  Result r = 0;
  for (uint32_t i = 0; i < kUserTextWords; ++i) {
    const uint32_t word = GetWord(buffer + 4 * i);
    r = WriteWord(console, kUserTextFirstWord + i, word);
    if (r != 0 || word == 0) break;
  }
  return r;
}

Result GetUserText(Console& console, char* buffer, int32_t size) {
  // One zero byte past the window, never written, ends the longest text.
  uint8_t text[kUserTextBytes + 1] = {};
  for (uint32_t offset = 0; offset < kUserTextWords; offset += kBlockWords) {
    char command[16];
    std::snprintf(command, sizeof command, "APB %x",
                  kUserTextFirstWord + offset);
    Result r = console.SendLine(command);
    if (r != 0) return r;
    r = console.ReadReply(ReplyShape::kPairs, [&text](const ReplyText& reply) {
      return ParseBlockLine(text, reply.text);
    });
    const size_t length = std::strlen(reinterpret_cast<const char*>(text));
    // The word offset against the byte count: the text ended in an earlier
    // block, whose copy the caller already has.
    if (length < offset) return r;
    if (r != 0) return r;
    if (size > 0) {
      const size_t n = length < static_cast<size_t>(size) ? length : size;
      std::memcpy(buffer, text, n);
      std::memset(buffer + n, 0, size - n);
    }
  }
  return 0;
}

}  // namespace commands

}  // namespace rv4410
