#include "measure_loop.h"

#include <thread>

#include "failure.h"

namespace odu {

namespace {

// Sleeps until `until`, waking for stop().
void WaitUntil(std::chrono::steady_clock::time_point until,
               const std::function<bool()>& stop) {
  while (!stop() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(50),
        until - std::chrono::steady_clock::now()));
}

}  // namespace

void MeasureEvery(int32_t handle, const MeasureLoop& loop) {
  OduSensor sensors[6] = {};
  Check(odu_GetSensor(handle, sensors), "reading the calibration");
  auto next = std::chrono::steady_clock::now();
  for (uint32_t n = 0; !loop.stop() && (loop.count == 0 || n < loop.count);
       ++n) {
    if (n > 0) {
      next += loop.period;
      WaitUntil(next, loop.stop);
      if (loop.stop()) break;
    }
    std::vector<LogRow> rows(1);
    // MEASURE takes a reading without logging it: nothing on the unit
    // changes.
    Check(odu_MeasurePHD(handle, &rows[0].raw), "measuring");
    ConvertRows(rows, sensors);
    loop.measured(rows[0], n);
  }
}

}  // namespace odu
