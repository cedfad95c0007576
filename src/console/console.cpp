#include "console/console.h"

#include <cstring>

namespace rv4410 {

Console::Console(Link& link, ConsoleTrace& trace, int timeoutMs,
                 int longTimeoutMs)
    : link_(link),
      trace_(trace),
      longTimeoutMs_(longTimeoutMs),
      byteTimeoutMs_(timeoutMs) {}

Result ValidateConsoleLine(const char* text) {
  if (!text) return err::kInvalidParameter;
  for (const char* p = text; *p; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7F) return err::kInvalidParameter;
  }
  return 0;
}

Result Console::SendLine(const char* text) {
  const Result r = ValidateConsoleLine(text);
  if (r != 0) return r;
  replyLeft_ = kMaxReplyBytes;
  return link_.SendLine(text, byteTimeoutMs_);
}

Result Console::ReadLine(std::string* line) {
  line->clear();
  // Bytes gather here and go into the line in blocks: growing the string by
  // one byte at a time costs more than reading the byte. `room` keeps the
  // line within its limit; the spare byte takes a line-ending blank.
  constexpr size_t kBlock = 256;
  char block[kBlock + 1];
  size_t held = 0;
  size_t room = kBlock < kMaxReceivedLine ? kBlock : kMaxReceivedLine;
  uint8_t previous = 0;  // none: a NUL never becomes the previous byte
  Result r;
  for (;;) {
    uint8_t byte;
    r = ReadByte(&byte);
    if (r != 0) break;
    // NUL, CR, LF and the blank, the bytes that can end or skip, all lie at
    // or below the blank; everything above it is simply stored.
    if (byte <= ' ') {
      if (byte == 0) continue;
      if (byte == '\n' && previous == '\r') break;
      if (byte == ' ' &&
          (previous == ':' || previous == '>' || previous == '#')) {
        block[held++] = ' ';
        break;
      }
      if (byte == '\r' || byte == '\n') {  // never stored
        previous = byte;
        continue;
      }
    }
    if (held == room) {
      line->append(block, held);
      held = 0;
      if (line->size() >= kMaxReceivedLine) {
        r = err::kInvalidData;
        break;
      }
      room = kMaxReceivedLine - line->size();
      if (room > kBlock) room = kBlock;
    }
    block[held++] = static_cast<char>(byte);
    previous = byte;
  }
  line->append(block, held);
  return r;
}

bool Console::IsPrompt(const char* line) {
  // The first byte settles nearly every line of a long reply.
  if (!line || line[0] != kPrompt[0]) return false;
  return std::strcmp(line, kPrompt) == 0;
}

Result Console::Execute(const char* command) {
  Result r = SendLine(command);
  if (r != 0) return r;
  return ReadReply(ReplyShape::kPairs, [](const ReplyText& reply) {
    return ParseErrorLine(reply.text.c_str());
  });
}

}  // namespace rv4410
