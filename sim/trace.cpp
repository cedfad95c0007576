/*
 * Appends one timestamped entry to the transcript for each Write call and flushes it at once. The
 * payload goes through EscapeBytes first, so line ends in the data cannot split an entry. Until
 * Open succeeds, Write does nothing.
 */
#include "sim/trace.h"

#include <chrono>

namespace odusim {

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

std::string EscapeBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  // Unsigned, so that bytes from 0x80 up stay positive and c >> 4 indexes kHex within 0 to 15:
  // 0xff comes out as \xff.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      // Doubled, so that a backslash in the data cannot be taken for the start of an escape.
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void Trace::Write(const std::string& connection, const char* direction,
                  const std::string& bytes) {
  if (!file_) return;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::fprintf(file_, "%lld.%03lld %s %s %s\n",
               static_cast<long long>(now / 1000),
               static_cast<long long>(now % 1000), connection.c_str(),
               direction, EscapeBytes(bytes).c_str());
  std::fflush(file_);
}

}  // namespace odusim
