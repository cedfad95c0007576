// `odu measure`: one measurement now.
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "records.h"

namespace odu {

void RunMeasure(const GlobalOptions& g, bool raw) {
  Unit unit(g);
  std::vector<LogRow> rows(1);
  Check(odu_MeasurePHD(unit.handle(), &rows[0].raw), "measuring");
  // Raw output skips the calibration read altogether. Otherwise the row is converted before it is
  // printed, and the same flag, inverted, tells both printers whether converted values may be
  // shown.
  if (!raw) {
    OduSensor sensors[6] = {};
    ReadSensors(unit.handle(), sensors, false);
    ConvertRows(rows, sensors);
  }
  if (g.json)
    PrintJson(g, MeasurementJson(rows[0], !raw));
  else
    PrintMeasurement(std::cout, rows[0], !raw);
}

}  // namespace odu
