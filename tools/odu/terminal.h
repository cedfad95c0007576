// The terminal: whether stderr is one and how wide, reading a secret without
// echo, and progress bars. The operating system's side lives in
// platform/posix and platform/win32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace odu {

bool StderrIsTerminal();
bool StdinIsTerminal();

// Columns of the terminal on stderr; 0 when unknown.
int StderrColumns();

// Asks on the controlling terminal (the console) with echo off; nothing
// when there is no terminal or the user ends the input. An interrupt while
// it asks puts echo back before the tool ends.
std::optional<std::string> PromptSecret(const std::string& question);

// Standard input and output carry bytes as they are: the same CSV and JSON
// on every build, no line ends rewritten.
void UseBinaryStandardStreams();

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
