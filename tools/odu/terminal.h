// The terminal: whether stderr is one, reading a secret without echo, and
// progress bars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace odu {

bool StderrIsTerminal();
bool StdinIsTerminal();

// Asks on the controlling terminal with echo off; nothing when there is no
// terminal or the user ends the input.
std::optional<std::string> PromptSecret(const std::string& question);

// A bar on stderr, drawn only when stderr is a terminal, so that scripts
// and log files never see it.
class ProgressBar {
 public:
  explicit ProgressBar(std::string label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void SetRange(int64_t low, int64_t high);
  void SetPosition(int64_t position);
  // Leaves the bar's last state on its own line.
  void Finish();

 private:
  void Draw();

  std::string label_;
  bool enabled_;
  bool drawn_ = false;
  int64_t low_ = 0, high_ = 0, position_ = 0;
  int lastPercent_ = -1;
};

}  // namespace odu
