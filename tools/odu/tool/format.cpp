/*
 * Turns times, addresses, floats and fixed-width fields into text, lays out tables and CSV, and
 * parses times, addresses and CSV rows back. The time writers all end in PutCivil, which copies a
 * date cached per thread and computes only the time of day afresh; they test for the invalid
 * marker before calling it. The parsers return an empty optional on malformed text rather than
 * throwing, while the writers build a string or send straight to a stream.
 */
#include "format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/calendar.h"
#include "rv4410.h"

namespace odu {

namespace {

// The date of one day as "YYYY-MM-DD". The rows of a log mostly share
// their day, so each thread keeps the last one written: working out the
// date is most of a row's time otherwise.
struct DayText {
  // No 32-bit time falls on this day, so the first call on a thread always fills the text.
  int64_t day = INT64_MIN;
  char text[10];
};
thread_local DayText lastDay;

// The records' 32-bit times span four-digit years only.
char* PutCivil(char* at, int32_t t, char between, const char* after) {
  // The day has to be rounded down, not toward zero, so that times before 1970 leave a
  // non-negative rest: -1 is day -1 with 86399 seconds left, 23:59:59.
  const int64_t day = rv4410::FloorDiv(t, 86400);
  if (day != lastDay.day) {
    int64_t year;
    int32_t month, dayOfMonth;
    rv4410::CivilFromDays(day, &year, &month, &dayOfMonth);
    // PutDigitPair indexes a table of 100 pairs, so the year goes in as two halves: 2024 as 20 and
    // 24.
    char* d = PutDigitPair(lastDay.text, static_cast<uint32_t>(year / 100));
    d = PutDigitPair(d, static_cast<uint32_t>(year % 100));
    *d++ = '-';
    d = PutDigitPair(d, month);
    *d++ = '-';
    PutDigitPair(d, dayOfMonth);
    lastDay.day = day;
  }
  std::memcpy(at, lastDay.text, sizeof lastDay.text);
  at += sizeof lastDay.text;
  // Between 0 and 86399; 3661 comes out as 01:01:01.
  const auto rest = static_cast<uint32_t>(t - day * 86400);
  *at++ = between;
  at = PutDigitPair(at, rest / 3600);
  *at++ = ':';
  at = PutDigitPair(at, rest / 60 % 60);
  *at++ = ':';
  at = PutDigitPair(at, rest % 60);
  while (*after) *at++ = *after++;
  // No terminating zero is written: callers must take the length from the returned end.
  return at;
}

// Date, separator and time take 19 characters, which leaves 13 in the buffer for the suffix.
std::string FormatCivil(int32_t t, char between, const char* after) {
  char text[32];
  return std::string(text, PutCivil(text, t, between, after));
}

// A quote, a comma or either line-end character would otherwise be read as CSV structure.
bool NeedsQuotes(const std::string& cell) {
  return cell.find_first_of(",\"\r\n") != std::string::npos;
}

}  // namespace

std::string FormatTime(int32_t t) {
  if (t == ODU_TIME_INVALID) return "invalid";
  return FormatCivil(t, ' ', "");
}

std::string FormatIsoTime(int32_t t) {
  char text[32];
  return std::string(text, PutIsoTime(text, t));
}

// For the invalid marker nothing is written and the start is returned as the end, which is how
// FormatIsoTime comes to give an empty string.
char* PutIsoTime(char* at, int32_t t) {
  return t == ODU_TIME_INVALID ? at : PutCivil(at, t, 'T', "Z");
}

size_t CountCharacters(const std::string& text) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 count
  // as one character.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::optional<int64_t> ParseTime(const std::string& text) {
  // all_of is true for empty text, which std::stoll would throw on; the first test sends it to the
  // date form, where it fails.
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    // Twelve digits always fit in 64 bits, so std::stoll cannot overflow here.
    if (text.size() > 12) return std::nullopt;
    return std::stoll(text);
  }
  int y, mo, d, h, mi, s;
  char sep = 0, zone = 0;
  int used = 0;
  // %n stores how far the scan got but is not counted in the result, hence 7 for eight arguments.
  // The separator is read as any character and checked afterwards.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep,
                  &h, &mi, &s, &used) != 7)
    return std::nullopt;
  if (sep != ' ' && sep != 'T') return std::nullopt;
  const std::string rest = text.substr(static_cast<size_t>(used));
  if (!rest.empty()) {
    zone = rest[0];
    if (rest.size() != 1 || zone != 'Z') return std::nullopt;
  }
  // The day is checked only against 31 here; the month's own length is tested by converting back
  // below. A leap second written as 60 is refused.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
      h < 0 || mi < 0 || s < 0)
    return std::nullopt;
  const int64_t t = rv4410::SecondsFromCivil(y, mo, d, h, mi, s);
  // A day beyond the month's end would silently roll over.
  const rv4410::CivilTime back = rv4410::CivilFromSeconds(t);
  if (back.day != d || back.month != mo) return std::nullopt;
  return t;
}

// The bytes are taken in memory order, which is already the order of the dotted text, so the
// result does not depend on the host's endianness.
std::string FormatIpv4(uint32_t networkOrder) {
  unsigned char b[4];
  std::memcpy(b, &networkOrder, 4);
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// Reads four decimal numbers with a dot before each but the first. std::from_chars takes no sign
// or leading space for an unsigned value, and stops at the first character that is no digit.
std::optional<uint32_t> ParseIpv4(const std::string& text) {
  unsigned char b[4];
  const char* p = text.c_str();
  const char* end = p + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    unsigned value = 0;
    auto [next, ec] = std::from_chars(p, end, value);
    // The length limit also refuses padded forms such as 0001; 010 is accepted and means ten, not
    // octal eight.
    if (ec != std::errc() || next == p || next - p > 3 || value > 255)
      return std::nullopt;
    b[i] = static_cast<unsigned char>(value);
    p = next;
  }
  // Refuses anything after the fourth number, such as the last part of 1.2.3.4.5.
  if (p != end) return std::nullopt;
  uint32_t address = 0;
  std::memcpy(&address, b, 4);
  return address;
}

// NaN and the infinities are named here first, so a NaN loses its sign; std::to_chars without a
// precision then gives the shortest text that reads back the same.
std::string FormatFloat(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[48];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return "nan";
  return std::string(text, end);
}

// The field need not be zero-terminated: the search stops at its width, and a full field is taken
// whole.
std::string FixedField(const char* field, size_t width) {
  const void* zero = std::memchr(field, 0, width);
  const size_t n =
      zero ? static_cast<size_t>(static_cast<const char*>(zero) - field)
           : width;
  return std::string(field, n);
}

void PrintTable(std::ostream& out, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows) {
  // Every row is measured before the first line is printed, so the rows must all be in memory.
  std::vector<size_t> width(header.size(), 0);
  for (size_t i = 0; i < header.size(); ++i) width[i] = header[i].size();
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size() && i < width.size(); ++i)
      width[i] = std::max(width[i], row[i].size());
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += "  ";
      text += cells[i];
      // The last cell is not padded.
      if (i + 1 < cells.size()) text.append(width[i] - cells[i].size(), ' ');
    }
    out << text << '\n';
  };
  line(header);
  for (const auto& row : rows) line(row);
}

void PrintPairs(std::ostream& out,
                const std::vector<std::pair<std::string, std::string>>& pairs) {
  size_t width = 0;
  for (const auto& [key, value] : pairs) width = std::max(width, key.size());
  // With a longest key of 6 characters, a key of 4 is followed by 4 spaces, so the values line up
  // two columns past the longest key.
  for (const auto& [key, value] : pairs)
    out << key << std::string(width - key.size() + 2, ' ') << value << '\n';
}

void WriteCsvRow(std::ostream& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out << ',';
    if (!NeedsQuotes(cells[i])) {
      out << cells[i];
      continue;
    }
    out << '"';
    for (char c : cells[i]) {
      // A quote inside a quoted cell is doubled: a"b is written as "a""b".
      if (c == '"') out << '"';
      out << c;
    }
    out << '"';
  }
  out << '\n';
}

// Undoes WriteCsvRow for one record without its newline. It starts with one cell, so an empty line
// gives one empty cell and a trailing comma adds another.
std::vector<std::string> SplitCsvRow(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Has to be tested before the closing quote: a doubled quote stands for one character and
      // leaves the cell quoted.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back().push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back().push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // A carriage return outside quotes is dropped, which takes care of CRLF line ends; inside
      // quotes it is kept.
      cells.emplace_back();
    } else if (c != '\r') {
      cells.back().push_back(c);
    }
  }
  return cells;
}

}  // namespace odu
