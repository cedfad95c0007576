#include "records.h"

#include <charconv>
#include <cstring>

#include "failure.h"
#include "json_number.h"

namespace odu {

namespace {

constexpr int kChannels = 6;
constexpr int kValues = 5;

std::vector<std::string> Header(bool converted) {
  std::vector<std::string> header = {"slot", "time"};
  for (int i = 0; i < (converted ? kValues : kChannels); ++i)
    header.push_back((converted ? "value" : "code") + std::to_string(i));
  if (converted) header.push_back("relative_code");
  return header;
}

std::vector<std::string> Cells(const LogRow& row, bool converted) {
  std::vector<std::string> cells = {std::to_string(row.slot),
                                    FormatTime(row.raw.time)};
  if (converted) {
    for (float v : row.converted.value) cells.push_back(FormatFloat(v));
    cells.push_back(std::to_string(row.converted.relativeCode));
  } else {
    for (uint16_t c : row.raw.code) cells.push_back(std::to_string(c));
  }
  return cells;
}

Json RowJson(const LogRow& row, bool converted) {
  Json j = {{"slot", row.slot},
            {"time", TimeJson(row.raw.time)},
            {"unixTime", row.raw.time}};
  if (converted) {
    Json values = Json::array();
    for (float v : row.converted.value) values.push_back(FloatJson(v));
    j["values"] = values;
    j["relativeCode"] = row.converted.relativeCode;
  } else {
    j["codes"] = Json::array();
    for (uint16_t c : row.raw.code) j["codes"].push_back(c);
  }
  return j;
}

// Accepts decimal, or hex after 0x, and only when the whole text is used up: "0x1F" gives 31,
// while "12a", "0x" and an empty string fail. A number too large for T fails as well. After a
// failure the value may already have been changed, as "12a" stores 12.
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

}  // namespace

void WriteLogRows(std::ostream& out, Format format,
                  const std::vector<LogRow>& rows, bool converted) {
  switch (format) {
    case Format::kJson: {
      Json all = Json::array();
      for (const LogRow& row : rows) all.push_back(RowJson(row, converted));
      out << DumpJson(all) << '\n';
      break;
    }
    case Format::kCsv:
      WriteCsvRow(out, Header(converted));
      for (const LogRow& row : rows) WriteCsvRow(out, Cells(row, converted));
      break;
    case Format::kTable: {
      std::vector<std::vector<std::string>> cells;
      cells.reserve(rows.size());
      for (const LogRow& row : rows) cells.push_back(Cells(row, converted));
      PrintTable(out, Header(converted), cells);
      break;
    }
  }
}

std::vector<LogRow> ReadRawCsv(std::istream& in, const std::string& name) {
  std::vector<LogRow> rows;
  std::string line;
  size_t number = 0;
  const std::vector<std::string> header = Header(false);
  while (std::getline(in, line)) {
    ++number;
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
    if (cells[1] == "invalid") {
      row.raw.time = ODU_TIME_INVALID;
    } else {
      auto t = ParseTime(cells[1]);
      if (!t || *t < 0 || *t > INT32_MAX)
        throw UsageError(where + ": time '" + cells[1] + "' is not a UTC time");
      row.raw.time = static_cast<int32_t>(*t);
    }
    for (int i = 0; i < kChannels; ++i) {
      uint32_t code = 0;
      if (!ParseNumber(cells[2 + i], &code) || code > 0xFFFF)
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
  for (size_t first = 0; first < rows.size(); first += LogRingSize) {
    // The last batch may be shorter. Old records stay in the buffers beyond n, but neither the
    // conversion's count nor the copy back reaches them.
    const size_t n = std::min<size_t>(LogRingSize, rows.size() - first);
    for (size_t i = 0; i < n; ++i) raw[i] = rows[first + i].raw;
    Check(odu_PHDtoAPD(raw.data(), converted.data(), 0,
                       static_cast<uint32_t>(n), sensors),
          "converting");
    for (size_t i = 0; i < n; ++i) rows[first + i].converted = converted[i];
  }
}

Json SensorsJson(const OduSensor sensors[6]) {
  Json all = Json::array();
  for (int i = 0; i < kChannels; ++i) {
    const OduSensor& s = sensors[i];
    all.push_back({{"channel", i},
                   {"reserved", s.reserved},
                   {"adjustTime", s.adjustTime},
                   {"rangeLow", FloatJson(s.rangeLow)},
                   {"rangeHigh", FloatJson(s.rangeHigh)},
                   {"offset", FloatJson(s.offset)},
                   {"gain", FloatJson(s.gain)},
                   {"zeroCode", s.zeroCode},
                   {"checksum", s.checksum},
                   {"checksumValid", odu_CheckSensorSum(&s) == 0}});
  }
  return all;
}

void SensorsFromJson(const Json& json, OduSensor sensors[6]) {
  if (!json.is_array() || json.size() != kChannels)
    throw UsageError("expected an array of six calibration records");
  for (int i = 0; i < kChannels; ++i) {
    const Json& j = json[static_cast<size_t>(i)];
    try {
      const int channel = JsonNumber<int>(j, "channel");
      if (channel != i)
        throw UsageError("record " + std::to_string(i) + " is for channel " +
                         std::to_string(channel));
      OduSensor& s = sensors[i];
      s.reserved = JsonNumber<uint32_t>(j, "reserved");
      s.adjustTime = JsonNumber<uint32_t>(j, "adjustTime");
      s.rangeLow = JsonNumber<float>(j, "rangeLow");
      s.rangeHigh = JsonNumber<float>(j, "rangeHigh");
      s.offset = JsonNumber<float>(j, "offset");
      s.gain = JsonNumber<float>(j, "gain");
      s.zeroCode = JsonNumber<uint32_t>(j, "zeroCode");
      s.checksum =
          j.contains("checksum") ? JsonNumber<uint32_t>(j, "checksum") : 0u;
    } catch (const Json::exception& e) {
      throw UsageError("calibration record " + std::to_string(i) + ": " +
                       e.what());
    }
  }
}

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
