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

Result Console::SendSecretLine(const char* text, size_t secretFrom) {
  const Result r = ValidateConsoleLine(text);
  if (r != 0) return r;
  if (secretFrom < std::strlen(text)) trace_.AddSecret(text + secretFrom);
  trace_.BeginSecretLine(secretFrom);
  replyLeft_ = kMaxReplyBytes;
  const Result sent = link_.SendLine(text, byteTimeoutMs_);
  trace_.EndSecretLine();
  return sent;
}

namespace {

// Bytes that a line stores and that cannot end or skip anything, whatever
// follows: all but NUL, CR, LF and the prompt marks, after which a blank
// ends the line.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 0; c < 256; ++c) plain[c] = true;
    for (int c : {'\0', '\r', '\n', ':', '>', '#'}) plain[c] = false;
  }
};
constexpr PlainBytes kPlainBytes;

bool IsPromptMark(uint8_t byte) {
  return byte == ':' || byte == '>' || byte == '#';
}

}  // namespace

// The line is taken from the link's runs, never past its own end: what
// follows stays unread for the next line or the drain before a send.
Result Console::ReadLine(std::string* line) {
  line->clear();
  uint8_t previous = 0;  // none: a NUL never becomes the previous byte
  for (;;) {
    ByteRun run;
    const Result r = PeekRun(&run);
    if (r != 0) return r;
    const uint8_t* const begin = run.data;
    const uint8_t* const end = begin + run.size;
    const uint8_t* p = begin;
    const uint8_t* stored = p;  // start of the bytes not yet in the line
    // Stores [stored, upTo); false once the line is full: the byte that
    // would overfill it is read and lost.
    const auto store = [&](const uint8_t* upTo) {
      const size_t room = kMaxReceivedLine - line->size();
      const size_t n = static_cast<size_t>(upTo - stored);
      if (n <= room) {
        line->append(reinterpret_cast<const char*>(stored), n);
        return true;
      }
      line->append(reinterpret_cast<const char*>(stored), room);
      p = stored + room + 1;
      return false;
    };
    for (;;) {
      if (!IsPromptMark(previous)) {
        const uint8_t* q = p;
        while (q != end && kPlainBytes.plain[*q]) ++q;
        if (q != p) {
          previous = q[-1];
          p = q;
        }
      }
      if (p == end) break;
      const uint8_t byte = *p++;
      if (byte == 0 || byte == '\r' || byte == '\n') {
        if (!store(p - 1)) {
          Consume(static_cast<size_t>(p - begin));
          return err::kInvalidData;
        }
        stored = p;
        if (byte == 0) continue;
        const bool ends = byte == '\n' && previous == '\r';
        previous = byte;
        if (ends) {
          Consume(static_cast<size_t>(p - begin));
          return 0;
        }
        continue;
      }
      if (byte == ' ' && IsPromptMark(previous)) {
        // The blank is kept even on a full line.
        const bool fits = store(p - 1);
        if (fits) line->push_back(' ');
        Consume(static_cast<size_t>(p - begin));
        return fits ? Result(0) : Result(err::kInvalidData);
      }
      previous = byte;
    }
    const bool fits = store(end);
    Consume(static_cast<size_t>(p - begin));
    if (!fits) return err::kInvalidData;
  }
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
