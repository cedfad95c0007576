// The console line engine: transport-independent, it reaches the unit only
// through the virtual SendLine and ReadByte.
#include <cstring>

#include "connection/line_text.h"
#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::ReadLine(std::string* line) {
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

int32_t COduNet::IsPrompt(const char* line) {
  // The first byte settles nearly every line of a long reply.
  if (!line || line[0] != kPrompt[0]) return 0;
  return std::strcmp(line, kPrompt) == 0 ? 1 : 0;
}

Result COduNet::Execute(const char* command) {
  Result r = SendLine(command);
  if (r != 0) return r;
  std::string first, second;
  for (;;) {
    r = ReadLine(&first);
    if (first.empty()) {
      if (r != 0) return r;
      continue;
    }
    if (IsPrompt(first.c_str())) return 0;
    r = ReadLine(&second);
    if (r != 0) return r;
    first += second;
    r = ParseErrorLine(first.c_str());
    if (r != 0) return r;
  }
}

Result COduNet::ReadPairsUntilPrompt(
    const std::function<Result(const std::string& joined)>& onPair) {
  std::string first, second;
  for (;;) {
    Result r = ReadLine(&first);
    if (first.empty()) {
      if (r != 0) return r;
      continue;
    }
    if (IsPrompt(first.c_str())) return r;
    r = ReadLine(&second);
    if (r != 0) return r;
    first += second;
    r = onPair(first);
    if (r != 0) return r;
  }
}

}  // namespace rv4410
