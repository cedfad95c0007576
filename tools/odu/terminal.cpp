#include "terminal.h"

#include <algorithm>
#include <cstdio>

namespace odu {

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), enabled_(StderrIsTerminal()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::SetRange(int64_t low, int64_t high) {
  low_ = low;
  high_ = high;
  lastPercent_ = -1;
  Draw();
}

void ProgressBar::SetPosition(int64_t position) {
  position_ = position;
  Draw();
}

void ProgressBar::Finish() {
  if (enabled_ && drawn_) std::fputc('\n', stderr);
  drawn_ = false;
}

void ProgressBar::Draw() {
  if (!enabled_ || high_ <= low_) return;
  const int64_t span = high_ - low_;
  const int64_t done = std::clamp<int64_t>(position_ - low_, 0, span);
  const int percent = static_cast<int>(done * 100 / span);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  // The whole line fits the terminal: "\rLABEL [BAR] 100%".
  constexpr int kWidth = 30, kNarrowest = 10;
  const int columns = StderrColumns();
  const int width =
      columns <= 0 ? kWidth
                   : std::clamp(columns - static_cast<int>(label_.size()) - 8,
                                kNarrowest, kWidth);
  const int filled = percent * width / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(static_cast<size_t>(width), '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace odu
