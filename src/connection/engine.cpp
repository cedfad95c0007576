// The console line engine: transport-independent, it reaches the unit only
// through the virtual SendLine and ReadByte.
#include <cstring>

#include "connection/line_text.h"
#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::ReadLine(std::string* line) {
  line->clear();
  int previous = -1;
  for (;;) {
    uint8_t byte = 0;
    Result r = ReadByte(&byte);
    if (r != 0) return r;
    if (byte == 0) continue;
    const char c = static_cast<char>(byte);
    if (previous == '\r' && c == '\n') return 0;
    if (c == ' ' && (previous == ':' || previous == '>' || previous == '#')) {
      line->push_back(c);
      return 0;
    }
    if (c != '\r' && c != '\n') {
      if (line->size() >= kMaxReceivedLine) return err::kInvalidData;
      line->push_back(c);
    }
    previous = static_cast<unsigned char>(c);
  }
}

int32_t COduNet::IsPrompt(const char* line) {
  return line && std::strcmp(line, kPrompt) == 0 ? 1 : 0;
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
