// Logged records as the tool writes and reads them: tables, CSV and JSON,
// raw codes or engineering values. Its users build JSON, so the JSON
// library comes with it; format.h alone declares only its names.
#pragma once

#include <cstdint>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "format.h"
#include "rv4410.h"

namespace odu {

enum class Format { kTable, kCsv, kJson, kNdjson };

struct LogRow {
  uint32_t slot = 0;
  OduPhdRecord raw{};
  OduApdRecord converted{};
};

// The columns of one row as `odu log` writes it, for other writers of rows.
// Missing values (a raw code with bit 15 set, the conversion's marker for
// it, or a value that is no number) are an empty cell and JSON null.
// Converted values carry a fixed number of decimals per channel.
std::vector<std::string> LogHeader(bool converted);
std::optional<float> ConvertedValue(const LogRow& row, int channel);
std::vector<std::string> LogCells(const LogRow& row, bool converted);
// The same row as one CSV line (line end included) appended to a buffer the
// caller reuses: no cell needs quoting, so no cell is built on its own.
void AppendCsvLogRow(std::string& line, const LogRow& row, bool converted);
Json LogRowJson(const LogRow& row, bool converted);

// CSV rows as `odu log` writes them, through one buffer that goes out in
// blocks of a few dozen kilobytes; Raw writes a record where it lies,
// without a row of its own.
class CsvRowWriter {
 public:
  explicit CsvRowWriter(std::ostream& out);
  ~CsvRowWriter() { Flush(); }
  void Row(const LogRow& row, bool converted);
  void Raw(uint32_t slot, const OduPhdRecord& record);
  void Flush();

 private:
  void Filled(char* end);
  std::ostream& out_;
  std::vector<char> block_;
  char* at_;
};

void WriteLogRows(std::ostream& out, Format format,
                  const std::vector<LogRow>& rows, bool converted, bool header,
                  bool pretty);
// The CSV header line, without its line end.
std::string CsvHeaderLine(bool converted);

// A measurement as one row of converted values: "time" and the converted
// columns of the log's CSV, or a line of them padded for a terminal.
std::vector<std::string> MeasurementHeader();
std::vector<std::string> MeasurementCells(const LogRow& row);

// One measurement: a table of channels, or a JSON object.
void PrintMeasurement(std::ostream& out, const LogRow& row, bool converted);
Json MeasurementJson(const LogRow& row, bool converted);

// Rows of a raw CSV file as `odu log --csv` writes it (header line first);
// a usage error names the first line that cannot be read.
std::vector<LogRow> ReadRawCsv(std::istream& in, const std::string& name);

// Engineering values of rows with the given calibration, through the
// library's conversion.
void ConvertRows(std::vector<LogRow>& rows, const OduSensor sensors[6]);

// Calibration records as `odu sensors get --json` writes them: a float
// field that is no finite number as "Infinity", "-Infinity" or, for a NaN,
// its bit pattern ("0x7fc00000").
Json SensorsJson(const OduSensor sensors[6]);
// Reads what SensorsJson wrote, to the same bits (also "NaN" and any
// pattern); a usage error when a record is incomplete.
void SensorsFromJson(const Json& json, OduSensor sensors[6]);
void PrintSensors(std::ostream& out, const OduSensor sensors[6]);

}  // namespace odu
