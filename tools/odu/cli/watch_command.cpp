// `odu watch`: one session, a measurement each period, shown live on a
// terminal and as plain lines otherwise, until Ctrl-C ends it with the
// session's logout.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "measure_loop.h"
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
  MeasureLoop loop;
  loop.period = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(o.everySeconds));
  loop.count = o.count;
  loop.stop = Interrupted;
  loop.measured = [&](const LogRow& row, uint32_t n) {
    if (n == 0 && !g.json) std::cout << Padded(MeasurementHeader()) << '\n';
    if (g.json) {
      std::cout << DumpJson(MeasurementJson(row, true)) << '\n';
    } else {
      // On a terminal the newest values stand in place of the last ones.
      std::cout << (live && n > 0 ? "\r" : "") << Padded(MeasurementCells(row))
                << (live ? "" : "\n");
    }
    std::cout.flush();
    if (!o.csv.empty()) {
      Output out(o.csv, true);
      if (csvHeader) WriteCsvRow(out.stream(), MeasurementHeader());
      csvHeader = false;
      WriteCsvRow(out.stream(), MeasurementCells(row));
      out.Close();
    }
  };
  MeasureEvery(unit.handle(), loop);
  if (live) std::cout << '\n';
}

}  // namespace odu
