// `odu watch`: one session, a measurement each period, shown live on a
// terminal and as plain lines otherwise, until Ctrl-C ends it with the
// session's logout.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "command_support.h"
#include "commands.h"
#include "failure.h"
#include "records.h"
#include "terminal.h"

namespace odu {

namespace {

// Columns wide enough for the header and for values of any sign.
std::string Padded(const std::vector<std::string>& cells) {
  static const std::vector<std::string> header = MeasurementHeader();
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    const size_t width = std::max<size_t>(i == 0 ? 20 : 10, header[i].size());
    std::string cell = cells[i].empty() ? "-" : cells[i];
    if (i > 0) line += "  ";
    line += i == 0
                ? cell + std::string(width - cell.size(), ' ')
                : std::string(width - std::min(width, cell.size()), ' ') + cell;
  }
  return line;
}

// Sleeps until `until`, waking for Ctrl-C.
void WaitUntil(std::chrono::steady_clock::time_point until) {
  while (!Interrupted() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

void RunWatch(const GlobalOptions& g, const WatchOptions& o) {
  bool csvHeader = true;
  if (!o.csv.empty()) {
    CheckWritable(o.csv);
    std::error_code error;
    csvHeader = std::filesystem::file_size(o.csv, error) == 0 || error;
  }
  const bool live = StdoutIsTerminal() && !g.json;
  CatchInterrupt();
  Unit unit(g);
  OduSensor sensors[6] = {};
  Check(odu_GetSensor(unit.handle(), sensors), "reading the calibration");
  if (!g.json) std::cout << Padded(MeasurementHeader()) << '\n';
  const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(o.everySeconds));
  auto next = std::chrono::steady_clock::now();
  for (uint32_t n = 0; !Interrupted() && (o.count == 0 || n < o.count); ++n) {
    if (n > 0) {
      next += period;
      WaitUntil(next);
      if (Interrupted()) break;
    }
    std::vector<LogRow> rows(1);
    Check(odu_MeasurePHD(unit.handle(), &rows[0].raw), "measuring");
    ConvertRows(rows, sensors);
    if (g.json) {
      std::cout << DumpJson(MeasurementJson(rows[0], true)) << '\n';
    } else {
      // On a terminal the newest values stand in place of the last ones.
      std::cout << (live && n > 0 ? "\r" : "")
                << Padded(MeasurementCells(rows[0])) << (live ? "" : "\n");
    }
    std::cout.flush();
    if (!o.csv.empty()) {
      Output out(o.csv, true);
      if (csvHeader) WriteCsvRow(out.stream(), MeasurementHeader());
      csvHeader = false;
      WriteCsvRow(out.stream(), MeasurementCells(rows[0]));
      out.Close();
    }
  }
  if (live) std::cout << '\n';
}

}  // namespace odu
