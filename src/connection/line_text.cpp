/*
 * Turns received console text into values: it cuts lines into trimmed fields, reads hex and
 * decimal numbers, compares text without regard to case and maps the unit's error lines to result
 * codes. ParseErrorLine builds on the others: GetField isolates a field, Trim strips its ends and
 * ParseHex reads it. No state is kept between calls, and a malformed number yields a value, not an
 * error.
 */
#include "connection/line_text.h"

#include <cctype>
#include <cstring>

namespace rv4410 {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Runs of delimiters count as one and leading ones are skipped: with "," as delimiter, ",a,,b" has
// a as field 0 and b as field 1. Each loop tests for the terminator first, because strchr would
// also find the NUL.
std::string GetField(const char* line, int32_t index, const char* delimiters) {
  if (!line || index < 0) return std::string();
  const char* p = line;
  int32_t field = 0;
  for (;;) {
    while (*p && std::strchr(delimiters, *p)) ++p;
    if (!*p) return std::string();
    const char* start = p;
    while (*p && !std::strchr(delimiters, *p)) ++p;
    if (field == index) return Trim(std::string(start, p));
    ++field;
  }
}

uint32_t ParseHex(const char* text) {
  uint32_t value = 0;
  if (!text) return 0;
  for (int i = 0; i < 8; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) break;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}

Result ParseErrorLine(const char* line) {
  std::string f0 = GetField(line, 0, kFieldDelimiters);
  if (f0.empty() || f0[0] != '!') return 0;
  // A "!" line without a second field gives ParseHex an empty text, which reads as 0 and so ends
  // as kInvalidFunction.
  uint32_t code = ParseHex(GetField(line, 1, kFieldDelimiters).c_str());
  if (code == 1) return err::kBadCommand;
  if (code == 3) return err::kInvalidData;
  return err::kInvalidFunction;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int64_t ParseDecimal64(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  const int64_t limit = INT64_MAX / 10;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value > limit) {
      // The saturated value stays above limit, so the remaining digits are consumed without
      // changing it.
      value = INT64_MAX;
      continue;
    }
    value = value * 10 + (*p - '0');
    if (value < 0) value = INT64_MAX;
  }
  return negative ? -value : value;
}

int32_t ParseDecimal(const char* text) {
  int64_t v = ParseDecimal64(text);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace rv4410
