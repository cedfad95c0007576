// Text forms shared by the commands: times, addresses, numbers, fixed-width
// fields, tables and CSV.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace odu {

using Json = nlohmann::json;

// "2024-03-05 07:08:09" (UTC); "invalid" for the library's marker of a date
// that 32 bits cannot hold.
std::string FormatTime(int32_t unixSeconds);
// "2024-03-05T07:08:09Z"; "" for the invalid marker.
std::string FormatIsoTime(int32_t unixSeconds);
// The same written at `at` (room for 20 characters); returns its end.
char* PutIsoTime(char* at, int32_t unixSeconds);
// "00" to "99" written at `at`: a log's rows are mostly numbers, written
// two digits at a time rather than through the general conversion.
inline char* PutDigitPair(char* at, uint32_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233"
      "34353637383940414243444546474849505152535455565758596061626364656667"
      "6869707172737475767778798081828384858687888990919293949596979899";
  std::memcpy(at, &kPairs[2 * v], 2);
  return at + 2;
}
// A number in decimal written at `at` (room for 10 characters); returns its
// end. Inline: the rows of a log call it seven times each.
inline char* PutDecimal(char* at, uint32_t v) {
  if (v >= 100000) return std::to_chars(at, at + 10, v).ptr;
  if (v < 100) {
    if (v >= 10) return PutDigitPair(at, v);
    *at = static_cast<char>('0' + v);
    return at + 1;
  }
  if (v >= 10000) {
    *at++ = static_cast<char>('0' + v / 10000);
    v %= 10000;
  } else if (v < 1000) {
    *at++ = static_cast<char>('0' + v / 100);
    return PutDigitPair(at, v % 100);
  }
  return PutDigitPair(PutDigitPair(at, v / 100), v % 100);
}
// "2024-03-05T07:08:09Z" for JSON; null for the invalid marker.
Json TimeJson(int32_t unixSeconds);
// "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DDTHH:MM:SSZ" (UTC) or a count of seconds.
std::optional<int64_t> ParseTime(const std::string& text);

// An address in network byte order as dotted text.
std::string FormatIpv4(uint32_t networkOrder);
std::optional<uint32_t> ParseIpv4(const std::string& text);

// The shortest text that reads back as the same single; "nan", "inf".
std::string FormatFloat(float value);
// The same value for JSON, read back as a float to the same bits; null
// when not finite.
Json FloatJson(float value);

// Characters of UTF-8 text (not bytes); a stray byte counts as one.
size_t CountCharacters(const std::string& text);

// A fixed-width character field: up to its first zero byte or its width.
std::string FixedField(const char* field, size_t width);
template <size_t N>
std::string FixedField(const char (&field)[N]) {
  return FixedField(field, N);
}

// Prints rows under a header with columns padded to their widest cell.
void PrintTable(std::ostream& out, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows);
// Key / value pairs, one per line, keys padded.
void PrintPairs(std::ostream& out,
                const std::vector<std::pair<std::string, std::string>>& pairs);

// One CSV record (RFC 4180 quoting where needed).
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& cells);
std::vector<std::string> SplitCsvRow(const std::string& line);

// JSON as text, on one line or indented: invalid UTF-8 from the unit
// becomes U+FFFD rather than an exception.
std::string DumpJson(const Json& value, bool pretty = false);

}  // namespace odu
