/*
 * Writes log rows as CSV, JSON, NDJSON or a table, reads raw CSV back, and carries calibration
 * records to and from JSON. ConvertRows fills the converted half of each row from its raw codes
 * through the library, and must have run before a row is written with converted set. CSV rows are
 * put straight into a character buffer by functions that take a position and return the new end,
 * while the other formats build cells or Json values. Malformed input text ends in a UsageError
 * that says where it is.
 */
#include "records.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "failure.h"
#include "json_number.h"

namespace odu {

namespace {

// Each record has six codes but only five converted values: the sixth code, code[5], stands behind
// relativeCode instead.
constexpr int kChannels = 6;
constexpr int kValues = 5;
constexpr uint16_t kMissingCode = 0x8000;

// A converted channel: its column, decimals, and the value the conversion
// gives for a missing code. Only channel 0's quantity is known (a
// temperature in degrees Celsius); the others are named by number. The
// decimals are a little finer than a code step of the factory range.
struct ChannelColumn {
  const char* name;
  int decimals;
  float missing;
};
// Indexed by channel, in step with converted.value.
constexpr ChannelColumn kColumns[kValues] = {
    {"temperature_C", 2, 999.9f}, {"channel1", 2, 999.9f},
    {"channel2", 4, 999.999f},    {"channel3", 2, 99.9999f},
    {"channel4", 5, 9.99999f},
};

// Bit 15 alone decides, whatever the other bits hold: 0x8000 and 0xFFFF are missing, 0x7FFF is
// not.
bool CodeMissing(uint16_t code) { return (code & kMissingCode) != 0; }

// The whole units of v * 10^D as integer and fraction digits. D is a
// constant so that the divisions by 10^D compile to multiplications: a
// division by a variable costs a row of the log's CSV more than all else.
template <int D>
char* PutUnits(char* at, uint64_t magnitude) {
  constexpr uint64_t kScale = D == 1   ? 10
                              : D == 2 ? 100
                              : D == 3 ? 1000
                              : D == 4 ? 10000
                                       : 100000;
  // to_chars writes no terminator; the returned end is where the next character goes.
  at = std::to_chars(at, at + 24, magnitude / kScale).ptr;
  *at++ = '.';
  // The digits are filled in from the right, which keeps leading zeros: with D = 2 a magnitude of
  // 2305 gives "23." and then "05".
  uint64_t fraction = magnitude % kScale;
  for (int i = D - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return at + D;
}

// Finite floats stay below 40 digits before the point.
char* AppendFixedTo(char* at, float v, int decimals) {
  // A float's 24-bit mantissa times 10^decimals (at most 17 bits) is exact
  // in a double, so rounding that product to an integer, ties to even,
  // rounds the exact binary value as to_chars does, at a fraction of its
  // cost.
  static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5};
  if (decimals >= 0 && decimals <= 5) {
    // For 23.456 and two decimals this is about 2345.6, which rounds to 2346 and prints as
    // "23.46".
    const double scaled = static_cast<double>(v) * kScale[decimals];
    // Below this bound the integer is exact in a double and fits an int64_t. The comparison is
    // false for a NaN or an infinity as well, which keeps them away from the cast.
    if (std::fabs(scaled) < 1e15) {
      const auto units = static_cast<int64_t>(std::nearbyint(scaled));
      // The sign is taken after rounding, so -0.004 with two decimals becomes 0 units and prints
      // as "0.00".
      if (units < 0) *at++ = '-';
      const uint64_t magnitude =
          static_cast<uint64_t>(units < 0 ? -units : units);
      switch (decimals) {
        case 0:
          return std::to_chars(at, at + 24, magnitude).ptr;
        case 1:
          return PutUnits<1>(at, magnitude);
        case 2:
          return PutUnits<2>(at, magnitude);
        case 3:
          return PutUnits<3>(at, magnitude);
        case 4:
          return PutUnits<4>(at, magnitude);
        default:
          return PutUnits<5>(at, magnitude);
      }
    }
  }
  // Reached by values too large for the integer path, and by more than five decimals.
  char* end = std::to_chars(at, at + 64, static_cast<double>(v),
                            std::chars_format::fixed, decimals)
                  .ptr;
  // No "-0.00": a value that rounds to zero has no sign.
  if (*at == '-' &&
      std::all_of(at + 1, end, [](char c) { return c == '0' || c == '.'; })) {
    // The ranges overlap, hence memmove: the text moves one place left over the sign.
    std::memmove(at, at + 1, static_cast<size_t>(end - at - 1));
    --end;
  }
  return end;
}

void AppendFixed(std::string& out, float v, int decimals) {
  // Room enough for a finite float with five decimals: a sign, 39 digits, the point and the
  // decimals make 46 characters.
  char text[64];
  out.append(text, AppendFixedTo(text, v, decimals));
}

std::string Fixed(float v, int decimals) {
  std::string s;
  AppendFixed(s, v, decimals);
  return s;
}

// The relative code depends on channel 5's code, so it is missing when that code is.
std::optional<uint32_t> RelativeCode(const LogRow& row) {
  if (CodeMissing(row.raw.code[5])) return std::nullopt;
  return row.converted.relativeCode;
}

}  // namespace

// Nothing when the code has its missing bit, when the conversion gave the channel's missing value,
// or when the result is not finite. The comparison is exact, so the constants in kColumns must be
// the very floats that the conversion returns. The CSV, JSON and table output all take their
// converted values from here.
std::optional<float> ConvertedValue(const LogRow& row, int i) {
  const float v = row.converted.value[i];
  if (CodeMissing(row.raw.code[i]) || v == kColumns[i].missing ||
      !std::isfinite(v))
    return std::nullopt;
  return v;
}

// The order of the columns is shared with LogCells and PutCsvLogRow and must change in all three
// together. Both forms have eight columns: slot and time, then six codes, or five values and the
// relative code. ReadRawCsv holds a file's header against the raw form.
std::vector<std::string> LogHeader(bool converted) {
  std::vector<std::string> header = {"slot", "time"};
  if (converted) {
    for (const ChannelColumn& c : kColumns) header.push_back(c.name);
    header.push_back("relative_code");
  } else {
    for (int i = 0; i < kChannels; ++i)
      header.push_back("code" + std::to_string(i));
  }
  return header;
}

// A missing value becomes an empty cell rather than being left out, so that every row has as many
// cells as the header.
std::vector<std::string> LogCells(const LogRow& row, bool converted) {
  std::vector<std::string> cells = {std::to_string(row.slot),
                                    FormatIsoTime(row.raw.time)};
  if (converted) {
    for (int i = 0; i < kValues; ++i) {
      const std::optional<float> v = ConvertedValue(row, i);
      cells.push_back(v ? Fixed(*v, kColumns[i].decimals) : "");
    }
    const std::optional<uint32_t> r = RelativeCode(row);
    cells.push_back(r ? std::to_string(*r) : "");
  } else {
    for (uint16_t c : row.raw.code)
      cells.push_back(CodeMissing(c) ? "" : std::to_string(c));
  }
  return cells;
}

namespace {

// The longest row: a float's fixed text stays below 48 characters.
constexpr size_t kMaxCsvRow = 512;

char* PutNumber(char* at, uint32_t v) { return PutDecimal(at, v); }

// Writes at `at` with no check for room: the caller must have kMaxCsvRow characters free there.
char* PutRawCsvRow(char* at, uint32_t slot, const OduPhdRecord& record) {
  at = PutNumber(at, slot);
  *at++ = ',';
  at = PutIsoTime(at, record.time);
  for (uint16_t c : record.code) {
    *at++ = ',';
    // The comma is already out, so a missing code leaves an empty field and later columns keep
    // their places.
    if (!CodeMissing(c)) at = PutNumber(at, c);
  }
  *at++ = '\n';
  return at;
}

// Needs the same free room as PutRawCsvRow, and puts the columns in the order of LogHeader.
char* PutCsvLogRow(char* at, const LogRow& row, bool converted) {
  if (!converted) return PutRawCsvRow(at, row.slot, row.raw);
  at = PutNumber(at, row.slot);
  *at++ = ',';
  at = PutIsoTime(at, row.raw.time);
  {
    for (int i = 0; i < kValues; ++i) {
      *at++ = ',';
      if (const std::optional<float> v = ConvertedValue(row, i)) {
        at = AppendFixedTo(at, *v, kColumns[i].decimals);
      }
    }
    *at++ = ',';
    if (const std::optional<uint32_t> r = RelativeCode(row))
      at = PutNumber(at, *r);
  }
  *at++ = '\n';
  return at;
}

}  // namespace

void AppendCsvLogRow(std::string& line, const LogRow& row, bool converted) {
  // The line grows by the longest possible row, is written in place and is then cut to the real
  // end. A 40-character line grows to 552 and, after a 60-character row, shrinks to 100. The start
  // is kept as an index because resize may move the text.
  const size_t start = line.size();
  line.resize(start + kMaxCsvRow);
  line.resize(static_cast<size_t>(PutCsvLogRow(&line[start], row, converted) -
                                  line.data()));
}

namespace {
constexpr size_t kCsvBlock = 1 << 16;
}  // namespace

// The block has room for one longest row past the kCsvBlock mark. A row that starts just below the
// mark, at 65535, ends by 66047 at the latest, inside the 66048 characters.
CsvRowWriter::CsvRowWriter(std::ostream& out)
    : out_(out), block_(kCsvBlock + kMaxCsvRow), at_(block_.data()) {}

void CsvRowWriter::Row(const LogRow& row, bool converted) {
  Filled(PutCsvLogRow(at_, row, converted));
}

void CsvRowWriter::Raw(uint32_t slot, const OduPhdRecord& record) {
  Filled(PutRawCsvRow(at_, slot, record));
}

// Takes the end that a Put function returned. Rows short of the mark stay in the block, so the
// stream sees them only once Flush runs.
void CsvRowWriter::Filled(char* end) {
  at_ = end;
  if (at_ >= block_.data() + kCsvBlock) Flush();
}

// Starting again at the front makes a second Flush in a row write nothing.
void CsvRowWriter::Flush() {
  out_.write(block_.data(), at_ - block_.data());
  at_ = block_.data();
}

namespace {

// Adds the converted values to the object passed in, which LogRowJson and MeasurementJson have
// begun with their own fields.
Json ValuesJson(const LogRow& row, Json j) {
  Json values = Json::array();
  for (int i = 0; i < kValues; ++i) {
    const std::optional<float> v = ConvertedValue(row, i);
    // The number goes through its fixed text so that JSON carries the same rounding as CSV: 23.456
    // becomes "23.46" and then 23.46. A missing value is null, which keeps each position equal to
    // its channel number.
    values.push_back(v ? Json(std::stod(Fixed(*v, kColumns[i].decimals)))
                       : Json(nullptr));
  }
  j["values"] = values;
  const std::optional<uint32_t> r = RelativeCode(row);
  j["relativeCode"] = r ? Json(*r) : Json(nullptr);
  return j;
}

// Missing codes are null rather than skipped, so the index stays the channel.
Json CodesJson(const LogRow& row) {
  Json codes = Json::array();
  for (uint16_t c : row.raw.code)
    codes.push_back(CodeMissing(c) ? Json(nullptr) : Json(c));
  return codes;
}

}  // namespace

Json LogRowJson(const LogRow& row, bool converted) {
  Json j = {{"slot", row.slot},
            {"time", TimeJson(row.raw.time)},
            {"unixTime", row.raw.time}};
  if (converted) return ValuesJson(row, j);
  j["codes"] = CodesJson(row);
  return j;
}

namespace {

// Accepts decimal, or hex after 0x: "0x1F" gives 31. The whole text must be used up, so a trailing
// letter, a leading space or a plus sign fails, and so does a number too large for T. A bare "0x"
// is too short for the hex branch and fails as decimal at the x. *value may have changed even when
// the result is false, as with "12x".
template <class T>
bool ParseNumber(const std::string& text, T* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    begin += 2;
    base = 16;
  }
  auto [next, ec] = std::from_chars(begin, end, *value, base);
  return ec == std::errc() && next == end && begin != end;
}

void WriteCsvLogRows(std::ostream& out, const std::vector<LogRow>& rows,
                     bool converted) {
  CsvRowWriter writer(out);
  for (const LogRow& row : rows) writer.Row(row, converted);
}

}  // namespace

// `header` matters only to CSV, since a table always shows its names and JSON carries them in each
// object; `pretty` matters only to kJson.
void WriteLogRows(std::ostream& out, Format format,
                  const std::vector<LogRow>& rows, bool converted, bool header,
                  bool pretty) {
  switch (format) {
    case Format::kJson: {
      // The whole array is built in memory before anything is written, unlike NDJSON, which writes
      // row by row.
      Json all = Json::array();
      for (const LogRow& row : rows) all.push_back(LogRowJson(row, converted));
      out << DumpJson(all, pretty) << '\n';
      break;
    }
    case Format::kNdjson:
      for (const LogRow& row : rows)
        out << DumpJson(LogRowJson(row, converted)) << '\n';
      break;
    case Format::kCsv:
      if (header) WriteCsvRow(out, LogHeader(converted));
      WriteCsvLogRows(out, rows, converted);
      break;
    case Format::kTable: {
      std::vector<std::vector<std::string>> cells;
      cells.reserve(rows.size());
      for (const LogRow& row : rows) cells.push_back(LogCells(row, converted));
      PrintTable(out, LogHeader(converted), cells);
      break;
    }
  }
}

// Has no line ending. The names are joined without quoting, so a column name must not contain a
// comma or a quote.
std::string CsvHeaderLine(bool converted) {
  std::string line;
  for (const std::string& name : LogHeader(converted))
    line += (line.empty() ? "" : ",") + name;
  return line;
}

// A measurement is not in the log and has no slot, so that first column is dropped;
// MeasurementCells drops the same one.
std::vector<std::string> MeasurementHeader() {
  std::vector<std::string> header = LogHeader(true);
  header.erase(header.begin());
  return header;
}

std::vector<std::string> MeasurementCells(const LogRow& row) {
  std::vector<std::string> cells = LogCells(row, true);
  cells.erase(cells.begin());
  return cells;
}

void PrintMeasurement(std::ostream& out, const LogRow& row, bool converted) {
  out << "Time (UTC)  " << FormatTime(row.raw.time) << '\n';
  const std::vector<std::string> cells = LogCells(row, converted);
  // The converted names are used in any case but shown only with `converted`. Slot and time come
  // first, so channel i is at 2 + i, and channel 5 falls on relative_code.
  const std::vector<std::string> names = LogHeader(true);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < kChannels; ++i) {
    const uint16_t code = row.raw.code[i];
    std::vector<std::string> line = {
        std::to_string(i), CodeMissing(code) ? "-" : std::to_string(code)};
    if (converted) {
      line.push_back(names[2 + static_cast<size_t>(i)]);
      line.push_back(cells[2 + static_cast<size_t>(i)].empty()
                         ? "missing"
                         : cells[2 + static_cast<size_t>(i)]);
    }
    rows.push_back(line);
  }
  if (converted)
    PrintTable(out, {"channel", "code", "quantity", "value"}, rows);
  else
    PrintTable(out, {"channel", "code"}, rows);
}

// Always has the raw codes, with the converted values beside them on request, where LogRowJson
// gives one or the other.
Json MeasurementJson(const LogRow& row, bool converted) {
  Json j = {{"time", TimeJson(row.raw.time)}, {"unixTime", row.raw.time}};
  j["codes"] = CodesJson(row);
  return converted ? ValuesJson(row, j) : j;
}

// Reads the raw CSV form. The header is optional and is looked for on the first line only, by its
// first cell. The first bad line throws, so the caller gets all rows or none.
std::vector<LogRow> ReadRawCsv(std::istream& in, const std::string& name) {
  std::vector<LogRow> rows;
  std::string line;
  size_t number = 0;
  const std::vector<std::string> header = LogHeader(false);
  while (std::getline(in, line)) {
    // Counted before blank lines are skipped, so that a message names the line as an editor shows
    // it.
    ++number;
    // getline removes only the LF; a file with CR LF endings leaves the CR on the last cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> cells = SplitCsvRow(line);
    const std::string where = name + " line " + std::to_string(number);
    if (number == 1 && !cells.empty() && cells[0] == header[0]) {
      if (cells != header)
        throw UsageError(where + ": expected the header " +
                         "slot,time,code0,...,code5");
      continue;
    }
    if (cells.size() != header.size())
      throw UsageError(where + ": expected " + std::to_string(header.size()) +
                       " fields, found " + std::to_string(cells.size()));
    LogRow row;
    if (!ParseNumber(cells[0], &row.slot))
      throw UsageError(where + ": slot '" + cells[0] + "' is not a number");
    if (cells[1] == "invalid" || cells[1].empty()) {
      row.raw.time = ODU_TIME_INVALID;
    } else {
      auto t = ParseTime(cells[1]);
      // The record keeps its time in a signed 32-bit field, so anything outside 0 to INT32_MAX is
      // refused before the cast.
      if (!t || *t < 0 || *t > INT32_MAX)
        throw UsageError(where + ": time '" + cells[1] + "' is not a UTC time");
      row.raw.time = static_cast<int32_t>(*t);
    }
    for (int i = 0; i < kChannels; ++i) {
      uint32_t code = 0;
      // An empty cell is a missing value: any code with bit 15 converts to
      // the channel's missing value.
      if (cells[2 + i].empty())
        code = kMissingCode;
      else if (!ParseNumber(cells[2 + i], &code) || code > 0xFFFF)
        throw UsageError(where + ": code" + std::to_string(i) + " '" +
                         cells[2 + i] + "' is not a 16-bit number");
      row.raw.code[i] = static_cast<uint16_t>(code);
    }
    rows.push_back(row);
  }
  return rows;
}

void ConvertRows(std::vector<LogRow>& rows, const OduSensor sensors[6]) {
  // The conversion works on whole ring arrays; rows go through in ring-sized
  // batches.
  std::vector<OduPhdRecord> raw(LogRingSize);
  std::vector<OduApdRecord> converted(LogRingSize);
  // With 2 * LogRingSize + 5 rows there are three calls, the last with n = 5; with no rows there
  // is none.
  for (size_t first = 0; first < rows.size(); first += LogRingSize) {
    const size_t n = std::min<size_t>(LogRingSize, rows.size() - first);
    for (size_t i = 0; i < n; ++i) raw[i] = rows[first + i].raw;
    // A failure throws out of the loop. Batches before it are already converted in `rows`, the
    // rest are not.
    Check(odu_PHDtoAPD(raw.data(), converted.data(), 0,
                       static_cast<uint32_t>(n), sensors),
          "converting");
    for (size_t i = 0; i < n; ++i) rows[first + i].converted = converted[i];
  }
}

namespace {

constexpr uint32_t kPositiveInfinity = 0x7f800000;
constexpr uint32_t kNegativeInfinity = 0xff800000;
constexpr uint32_t kQuietNan = 0x7fc00000;

// A calibration field is a raw memory word and may hold any pattern (an
// erased word is a NaN). JSON has no number for the non-finite ones, so
// infinities become "Infinity" and "-Infinity" and a NaN its word as hex,
// payload and sign kept. The field is read through its bytes: on x87 a
// float passed by value loses a signalling NaN's pattern.
Json SensorFloatJson(const float& field) {
  uint32_t bits;
  std::memcpy(&bits, &field, sizeof bits);
  // The infinity's pattern doubles as a mask for the eight exponent bits: only when all are set is
  // the word an infinity or a NaN. 1.0 is 0x3f800000, which lacks one of them and goes out as a
  // number.
  if ((bits & kPositiveInfinity) != kPositiveInfinity) return FloatJson(field);
  if (bits == kPositiveInfinity) return "Infinity";
  if (bits == kNegativeInfinity) return "-Infinity";
  char text[16];
  // What is left is a NaN; an erased word of all ones gives "0xffffffff".
  std::snprintf(text, sizeof text, "0x%08" PRIx32, bits);
  return text;
}

// Reads what SensorFloatJson wrote; also "NaN" and any word as hex.
void SensorFloatFromJson(const Json& record, const char* key, float* field) {
  const Json& value = record.at(key);
  if (!value.is_string()) {
    *field = JsonNumber<float>(record, key);
    return;
  }
  const std::string& text = value.get_ref<const std::string&>();
  uint32_t bits = 0;
  if (text == "Infinity") {
    bits = kPositiveInfinity;
  } else if (text == "-Infinity") {
    bits = kNegativeInfinity;
  } else if (text == "NaN") {
    // The plain word says nothing about sign or payload, so it takes the usual quiet pattern.
    bits = kQuietNan;
  } else if (text.size() < 3 || text[0] != '0' ||
             (text[1] != 'x' && text[1] != 'X') || !ParseNumber(text, &bits)) {
    // Thrown as a Json exception so that the handler in SensorsFromJson adds the record's number
    // and turns it into a UsageError.
    throw Json::type_error::create(
        302,
        std::string(key) + " \"" + text +
            "\" is no number: expected Infinity, -Infinity, NaN or a 32-bit "
            "pattern such as 0x7fc00000",
        &value);
  }
  // Copied as bytes, for the same reason as in SensorFloatJson: the pattern must arrive unchanged.
  std::memcpy(field, &bits, sizeof bits);
}

}  // namespace

// checksumValid is worked out here for the reader; SensorsFromJson does not look at it.
Json SensorsJson(const OduSensor sensors[6]) {
  Json all = Json::array();
  for (int i = 0; i < kChannels; ++i) {
    const OduSensor& s = sensors[i];
    all.push_back({{"channel", i},
                   {"reserved", s.reserved},
                   {"adjustTime", s.adjustTime},
                   {"rangeLow", SensorFloatJson(s.rangeLow)},
                   {"rangeHigh", SensorFloatJson(s.rangeHigh)},
                   {"offset", SensorFloatJson(s.offset)},
                   {"gain", SensorFloatJson(s.gain)},
                   {"zeroCode", s.zeroCode},
                   {"checksum", s.checksum},
                   {"checksumValid", odu_CheckSensorSum(&s) == 0}});
  }
  return all;
}

// Fills `sensors` record by record, so after an exception the earlier ones have already been
// overwritten; use the array only when the call returns.
void SensorsFromJson(const Json& json, OduSensor sensors[6]) {
  if (!json.is_array() || json.size() != kChannels)
    throw UsageError("expected an array of six calibration records");
  for (int i = 0; i < kChannels; ++i) {
    const Json& j = json[static_cast<size_t>(i)];
    try {
      const int channel = JsonNumber<int>(j, "channel");
      // Each record must stand at its own channel's place. A shuffled array is refused, not
      // sorted.
      if (channel != i)
        throw UsageError("record " + std::to_string(i) + " is for channel " +
                         std::to_string(channel));
      OduSensor& s = sensors[i];
      s.reserved = JsonNumber<uint32_t>(j, "reserved");
      s.adjustTime = JsonNumber<uint32_t>(j, "adjustTime");
      SensorFloatFromJson(j, "rangeLow", &s.rangeLow);
      SensorFloatFromJson(j, "rangeHigh", &s.rangeHigh);
      SensorFloatFromJson(j, "offset", &s.offset);
      SensorFloatFromJson(j, "gain", &s.gain);
      s.zeroCode = JsonNumber<uint32_t>(j, "zeroCode");
      // An absent checksum is stored as 0, not computed; one that is present is taken as it
      // stands.
      s.checksum =
          j.contains("checksum") ? JsonNumber<uint32_t>(j, "checksum") : 0u;
    } catch (const Json::exception& e) {
      throw UsageError("calibration record " + std::to_string(i) + ": " +
                       e.what());
    }
  }
}

// An adjustTime of 0 is shown as "never", and the checksum in hex is followed by the library's
// verdict on it, where 0 means that it matches.
void PrintSensors(std::ostream& out, const OduSensor sensors[6]) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < kChannels; ++i) {
    const OduSensor& s = sensors[i];
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", s.checksum);
    rows.push_back(
        {std::to_string(i), FormatFloat(s.rangeLow), FormatFloat(s.rangeHigh),
         FormatFloat(s.offset), FormatFloat(s.gain), std::to_string(s.zeroCode),
         s.adjustTime ? FormatTime(static_cast<int32_t>(s.adjustTime))
                      : "never",
         std::string(sum) + (odu_CheckSensorSum(&s) == 0 ? " ok" : " BAD")});
  }
  PrintTable(out,
             {"channel", "rangeLow", "rangeHigh", "offset", "gain", "zeroCode",
              "adjusted", "checksum"},
             rows);
}

}  // namespace odu
