// `odu log` and its offline twin `odu convert`.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "input_files.h"
#include "log_download.h"
#include "records.h"
#include "terminal.h"

namespace odu {

namespace {

Format ChosenFormat(const GlobalOptions& g, bool csv, bool json, bool ndjson) {
  // The order sets the precedence: NDJSON beats JSON, JSON beats CSV. With the global --json, `log
  // --csv` therefore still gives JSON.
  if (ndjson) return Format::kNdjson;
  if (g.json || json) return Format::kJson;
  return csv ? Format::kCsv : Format::kTable;
}

// Whether the output needs its header: not when rows are appended to a
// file that has one. Checked before anything is sent.
bool PrepareOutput(const std::string& path, bool append, Format format,
                   bool converted) {
  if (append) {
    if (path.empty() || path == "-") throw UsageError("--append needs -o FILE");
    if (format != Format::kCsv && format != Format::kNdjson)
      throw UsageError(
          "--append needs --csv or --ndjson: a JSON array or a table cannot "
          "grow");
  }
  CheckWritable(path);
  if (!append) return true;
  // Only its header matters, however long the file has grown.
  const std::string first = ReadFirstLine(path, kHeaderLineBytes);
  // An empty first line means no header is there yet, so this run writes it although it appends.
  if (first.empty()) return true;
  // Raw and converted CSV are told apart by their header line. An NDJSON file has no columns to
  // compare, so its first line is not checked.
  if (format == Format::kCsv && first != CsvHeaderLine(converted))
    throw UsageError(path + " starts with other columns (" + first +
                     "); --append adds only to a file of the same kind");
  return false;
}

// The state file's folder takes the new state beside the old one.
void CheckStateWritable(const std::string& statePath) {
  CheckWritable(statePath + ".new");
}

}  // namespace

// Output path, append rules and state file are all dealt with before Unit is constructed, so a bad
// path fails without contacting the unit. After that the span is chosen, downloaded, written out
// and, last, remembered in the state file.
void RunLog(const GlobalOptions& g, const LogOptions& o) {
  const Format format = ChosenFormat(g, o.csv, o.json, o.ndjson);
  const bool header = PrepareOutput(o.output, o.append, format, o.converted);
  if (o.incremental) CheckStateWritable(o.statePath);
  const std::optional<LogState> last =
      o.incremental ? LoadLogState(o.statePath) : std::nullopt;
  Unit unit(g);
  RingSpan span;
  std::string serial;
  bool lost = false;
  if (o.start) {
    // An explicit start wins over --last and incremental and needs no status read. It wraps, so a
    // start equal to LogRingSize means slot 0.
    span = {*o.start % LogRingSize, o.count.value_or(0)};
  } else {
    const OduStatus s = ReadStatus(unit.handle());
    // Bounds the count the unit reports, so the arithmetic below cannot go negative or past one
    // turn of the ring.
    const int32_t held = std::clamp<int32_t>(s.count, 0, LogRingSize);
    // The remainder of a negative number is negative in C++, hence the second step: a tail of -1
    // becomes LogRingSize - 1.
    const uint32_t tail = static_cast<uint32_t>(
        (s.tail % LogRingSize + LogRingSize) % LogRingSize);
    if (o.last) {
      // Asking for more than the ring holds gives what it holds. With tail 10, 100 held and 20
      // asked for, the span starts at 90 and covers the newest 20.
      const uint32_t n = std::min<uint32_t>(*o.last, held);
      span = {static_cast<uint32_t>((tail + held - n) % LogRingSize), n};
    } else if (o.incremental) {
      serial = FixedField(s.serial);
      // A position saved from one unit means nothing in another's ring. On a first run there is no
      // state and nothing to compare.
      if (last && last->unit != serial)
        throw ToolError("the state file " + o.statePath + " belongs to unit " +
                        last->unit + ", not " + serial);
      span = IncrementalSpan(unit.handle(), s, last, &lost);
    } else {
      span = {tail, static_cast<uint32_t>(held)};
    }
  }
  if (lost)
    std::cerr << "odu: the ring no longer holds the last record of the "
                 "previous run; reading every record it holds (records "
                 "logged in between may have been overwritten)\n";

  const DownloadedRing ring = DownloadRing(unit.handle(), span, o.chunk);
  const size_t sent = ring.Count();
  // A short download is only a warning: what arrived is still written and the run goes on.
  if (sent < span.count)
    std::cerr << "odu: the unit sent " << sent << " of the " << span.count
              << " records asked for\n";
  // Raw CSV, what scripts fetch most, is written from the ring where the
  // library left it; every other form goes through rows.
  const bool rawCsv = format == Format::kCsv && !o.converted;
  std::vector<LogRow> rows;
  if (!rawCsv) rows = RowsOf(ring);
  if (o.converted) {
    // The calibration comes from the connected unit, and before Output is created, so a failed
    // read ends the run with no records written.
    OduSensor sensors[6] = {};
    Check(odu_GetSensor(unit.handle(), sensors), "reading the calibration");
    ConvertRows(rows, sensors);
  }
  Output out(o.output, o.append);
  if (rawCsv) {
    if (header) WriteCsvRow(out.stream(), LogHeader(false));
    CsvRowWriter writer(out.stream());
    ring.ForEach([&writer](uint32_t slot, const OduPhdRecord& record) {
      writer.Raw(slot, record);
    });
  } else {
    WriteLogRows(out.stream(), format, rows, o.converted, header,
                 g.pretty || (!out.ToFile() && StdoutIsTerminal()));
  }
  out.Close();
  // Only once the records are safely written: a failed run fetches them
  // again next time.
  if (o.incremental)
    if (const std::optional<LogState> newest = ring.Newest(serial))
      SaveLogState(o.statePath, *newest);
  if (out.ToFile())
    std::cerr << "odu: " << sent << " records "
              << (o.append ? "added to " : "written to ") << o.output << '\n';
}

// Works without a unit. Calibration and CSV are read and converted in full before Output is
// created, so bad input ends the run first.
void RunConvert(const GlobalOptions& g, const ConvertOptions& o) {
  OduSensor sensors[6] = {};
  if (o.sensorsFile.empty()) {
    for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, sensors);
  } else {
    // The try also covers SensorsFromJson, so a Json::exception raised while fields are taken out
    // is a usage error too.
    try {
      SensorsFromJson(
          Json::parse(ReadBoundedInput(o.sensorsFile, kSmallFileBytes,
                                       "the calibration file")),
          sensors);
    } catch (const Json::exception& e) {
      throw UsageError(o.sensorsFile + " is not JSON: " + e.what());
    }
  }
  const Format format = ChosenFormat(g, o.csv, o.json, o.ndjson);
  CheckWritable(o.output);
  std::vector<LogRow> rows;
  {
    // The inner scope frees the stream's copy of the CSV text before the rows are converted and
    // written.
    std::istringstream in(
        ReadBoundedInput(o.input, kCsvFileBytes, "the CSV file"));
    rows = ReadRawCsv(in, o.input == "-" ? "standard input" : o.input);
  }
  ConvertRows(rows, sensors);
  Output out(o.output);
  // There is no append here, so the header is always asked for.
  WriteLogRows(out.stream(), format, rows, true, true,
               g.pretty || (!out.ToFile() && StdoutIsTerminal()));
  out.Close();
}

}  // namespace odu
