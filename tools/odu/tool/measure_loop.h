// Measurements on an open connection, one a period, each converted with
// the unit's calibration: what `odu watch` shows and the dashboard's live
// panel sends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "records.h"

namespace odu {

struct MeasureLoop {
  std::chrono::nanoseconds period{std::chrono::seconds(1)};
  uint32_t count = 0;          // 0: until stop() says so
  std::function<bool()> stop;  // asked between measurements, every 50 ms
  std::function<void(const LogRow& row, uint32_t n)> measured;
};

// Reads the calibration once, then measures. Throws LibraryFailure on the
// first failing call; returns when count is reached or stop() is true.
void MeasureEvery(int32_t handle, const MeasureLoop& loop);

}  // namespace odu
