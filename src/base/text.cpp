/*
 * Splits reply lines into fields and turns field text into numbers or result codes. GetField and
 * LineFields share one scanner, ForEachField, which hands each field to a callback as a view into
 * the line; GetField copies the one it wants, while LineFields keeps the views. The pointer forms
 * of the number parsers turn null into 0 and pass the rest to the string_view forms.
 */
#include "base/text.h"

#include <cctype>
#include <cstring>

namespace rv4410 {

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

namespace {

class DelimiterSet {
 public:
  explicit DelimiterSet(const char* delimiters) {
    for (const char* d = delimiters; *d; ++d) {
      const unsigned char c = static_cast<unsigned char>(*d);
      // One bit per byte value, in four 64-bit words: ':' is 58, so it sets bit 58 of word 0.
      bits_[c >> 6] |= uint64_t{1} << (c & 63);
    }
  }
  bool operator()(char c) const {
    const unsigned char u = static_cast<unsigned char>(c);
    // NUL must not count as a delimiter: the loop that skips delimiters in ForEachField has no
    // other test for the end of the line.
    return u != 0 && (bits_[u >> 6] >> (u & 63) & 1) != 0;
  }

 private:
  uint64_t bits_[4] = {};
};

// Calls onField(field) for each trimmed field until it returns false.
template <class OnField>
void ForEachField(const char* line, const char* delimiters, OnField onField) {
  const DelimiterSet isDelimiter(delimiters);
  const char* p = line;
  for (;;) {
    while (isDelimiter(*p)) ++p;
    if (!*p) return;
    const char* begin = p;
    while (*p && !isDelimiter(*p)) ++p;
    const char* end = p;
    while (begin < end && IsSpace(*begin)) ++begin;
    while (end > begin && IsSpace(end[-1])) --end;
    // A field of nothing but white space is still passed on, empty, and takes an index: "a: :b"
    // split at ":" gives "a", "" and "b".
    if (!onField(std::string_view(begin, static_cast<size_t>(end - begin))))
      return;
  }
}

}  // namespace

std::string GetField(const char* line, int32_t index, const char* delimiters) {
  std::string found;
  if (!line || index < 0) return found;
  int32_t field = 0;
  ForEachField(line, delimiters, [&](std::string_view text) {
    if (field++ != index) return true;
    found.assign(text.data(), text.size());
    return false;
  });
  return found;
}

LineFields::LineFields(const char* line, const char* delimiters) {
  if (!line) return;
  ForEachField(line, delimiters, [&](std::string_view text) {
    begin_[count_] = text.data();
    size_[count_++] = text.size();
    // Stops the scan once the arrays are full; later fields are dropped.
    return count_ < kMax;
  });
}

uint32_t ParseHex(const char* text) {
  return text ? ParseHex(std::string_view(text)) : 0;
}

uint32_t ParseHex(std::string_view text) {
  uint32_t value = 0;
  // Eight digits fill 32 bits, so no shift loses a digit; a ninth is ignored.
  for (size_t i = 0; i < 8 && i < text.size(); ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) break;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}

Result ParseErrorLine(const char* line) {
  std::string f0 = GetField(line, 0, kFieldDelimiters);
  // The mark must be a field of its own for the code to be found: "! 3" gives kInvalidData, but
  // "!3" has no field 1, parses as code 0 and gives kInvalidFunction.
  if (f0.empty() || f0[0] != '!') return 0;
  uint32_t code = ParseHex(GetField(line, 1, kFieldDelimiters).c_str());
  if (code == 1) return err::kBadCommand;
  if (code == 3) return err::kInvalidData;
  return err::kInvalidFunction;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // The casts matter because tolower is undefined for negative char values other than EOF.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int64_t ParseDecimal64(const char* text) {
  return text ? ParseDecimal64(std::string_view(text)) : 0;
}

int64_t ParseDecimal64(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  int64_t value = 0;
  const int64_t limit = INT64_MAX / 10;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Once saturated, value stays above limit, so further digits are consumed without changing it.
    if (value > limit) {
      value = INT64_MAX;
      continue;
    }
    value = value * 10 + (text[i] - '0');
    if (value < 0) value = INT64_MAX;
  }
  return negative ? -value : value;
}

int32_t ParseDecimal(const char* text) {
  return text ? ParseDecimal(std::string_view(text)) : 0;
}

int32_t ParseDecimal(std::string_view text) {
  int64_t v = ParseDecimal64(text);
  // Clamping the 64-bit result keeps the sign: "3000000000" gives INT32_MAX.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace rv4410
