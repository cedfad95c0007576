// Text helpers shared by every reply parser, the trace and the simulated
// unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace rv4410 {

inline constexpr char kPrompt[] = "ODU> ";
inline constexpr char kFieldDelimiters[] = ":.-/ ";
inline constexpr size_t kLineBufferSize = 256;
// Longest text the network line engine sends: text, LF and NUL fill the
// line buffer.
inline constexpr size_t kMaxLineText = kLineBufferSize - 2;
// A line that grows past this without an end fails the read with 13.
inline constexpr size_t kMaxReceivedLine = 64 * 1024;
// A reply (the login banner included) or the bytes drained ahead of a line
// may not grow past this, NUL and Telnet bytes counted, or the call ends
// with 13: twice a capped line, so the line's own 13 shows first.
inline constexpr size_t kMaxReplyBytes = 2 * kMaxReceivedLine;
// What one logged record's line may take of a LOG reply: several times the
// longest line a unit writes.
inline constexpr size_t kMaxLogLineBytes = 1024;

// ASCII character classes, whatever the C library's locale says.
constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The value of a hex digit, -1 for any other byte.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr char ToUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// 0 for a line that is not an error line, else 22 (code 1), 13 (code 3) or 1.
Result ParseErrorLine(const char* line);
// Field `index` of the line split at any of `delimiters`, trimmed of white
// space; empty when there is none. Repeated delimiters make no empty field.
std::string GetField(const char* line, int32_t index, const char* delimiters);
// The first kMax fields of a line as GetField gives them, split in one pass
// and viewed in place: for parsers that read many fields of a long reply.
// The line must outlive the views.
class LineFields {
 public:
  static constexpr size_t kMax = 16;
  LineFields(const char* line, const char* delimiters);
  // Empty past the last field.
  std::string_view operator[](size_t index) const {
    return index < count_ ? std::string_view(begin_[index], size_[index])
                          : std::string_view();
  }

 private:
  // Left uninitialised past count_: filled per line, read only below it.
  const char* begin_[kMax];
  size_t size_[kMax];
  size_t count_ = 0;
};
// Up to eight leading hex digits; no sign, prefix or leading blank.
uint32_t ParseHex(const char* text);
uint32_t ParseHex(std::string_view text);
// White space (blank, tab, CR, LF, VT, FF) removed from both ends.
std::string Trim(const std::string& text);
// Whole-string comparison ignoring ASCII case.
bool EqualsNoCase(const std::string& a, const char* b);
// Decimal prefix as atoi reads it, without overflow: leading blanks, one
// sign, digits; 0 without digits. Out-of-range values saturate.
int32_t ParseDecimal(const char* text);
int32_t ParseDecimal(std::string_view text);
// Decimal prefix as atoi reads it, as a 64-bit value (saturating).
int64_t ParseDecimal64(const char* text);
int64_t ParseDecimal64(std::string_view text);

}  // namespace rv4410
