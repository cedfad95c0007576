// A progress bar on stderr, drawn only when stderr is a terminal, so that
// scripts and log files never see it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace odu {

class ProgressBar {
 public:
  // `label` says what is going on; `units` names what is counted
  // ("records"), or "" for a bare percentage.
  explicit ProgressBar(std::string label, std::string units = "");
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void SetRange(int64_t low, int64_t high);
  void SetPosition(int64_t position);
  // The work is done: the bar shows all of it and ends its line.
  void Complete();
  // Leaves the bar's last state on its own line.
  void Finish();

  // The line for a terminal `width` columns wide: count, rate and time
  // left drop out before the bar does when it is narrow.
  std::string Line(int width, double elapsedSeconds) const;

 private:
  void Draw(bool force);

  std::string label_, units_;
  bool enabled_;
  bool drawn_ = false;
  int64_t low_ = 0, high_ = 0, position_ = 0;
  int lastPercent_ = -1;
  size_t lastLength_ = 0;
  std::chrono::steady_clock::time_point started_, lastDraw_;
};

}  // namespace odu
