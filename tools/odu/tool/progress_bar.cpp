/*
 * Keeps one line on stderr up to date with a percentage, a bar, a count and a pace. SetRange
 * restarts the clock, SetPosition redraws when enough has changed, and Complete or the destructor
 * ends the line. Draw decides when to write, while Line only builds the text from the range, the
 * position and the elapsed time.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "terminal.h"

namespace odu {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds to the nearest second and has no hours: 3725.4 gives "62:05".
std::string Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, std::string units)
    : label_(std::move(label)),
      units_(std::move(units)),
      enabled_(StderrIsTerminal()),
      started_(Clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::SetRange(int64_t low, int64_t high) {
  low_ = low;
  high_ = high;
  position_ = low;
  lastPercent_ = -1;
  started_ = Clock::now();
  Draw(true);
}

void ProgressBar::SetPosition(int64_t position) {
  position_ = position;
  Draw(false);
}

void ProgressBar::Complete() {
  // Draw skips an empty range, so it is made one unit wide to show 100%.
  if (high_ <= low_) high_ = low_ + 1;
  position_ = high_;
  Draw(true);
  Finish();
}

// Clearing drawn_ makes a second call, such as the destructor's after Complete, add no further
// newline.
void ProgressBar::Finish() {
  if (enabled_ && drawn_) std::fputc('\n', stderr);
  drawn_ = false;
}

std::string ProgressBar::Line(int width, double elapsed) const {
  // At least 1, so that an empty range does not divide by zero.
  const int64_t span = std::max<int64_t>(high_ - low_, 1);
  const int64_t done = std::clamp<int64_t>(position_ - low_, 0, span);
  const int percent = static_cast<int>(done * 100 / span);
  char head[160];
  std::snprintf(head, sizeof head, "%s %3d%%", label_.c_str(), percent);
  std::string count, pace;
  if (!units_.empty())
    count =
        " " + std::to_string(done) + "/" + std::to_string(span) + " " + units_;
  // Too early a rate would jump about, and a rate of zero could not be divided by. 300 of 1200
  // after 10 s gives " 30/s 0:30 left".
  if (elapsed > 0.5 && done > 0) {
    const double rate = done / elapsed;
    char text[64];
    std::snprintf(text, sizeof text, " %.0f/s", rate);
    pace = text;
    pace += done < span ? " " + Duration((span - done) / rate) + " left"
                        : " " + Duration(elapsed);
  }
  // What fits, most telling first: percentage, bar, count, pace.
  const int room = std::max(width - 1, 0);
  const int headSize = static_cast<int>(std::string(head).size());
  std::string tail;
  // The 12 columns are three for the space and brackets and at least nine for the bar.
  for (const std::string& candidate : {count + pace, count})
    if (headSize + static_cast<int>(candidate.size()) + 12 <= room) {
      tail = candidate;
      break;
    }
  const int barWidth =
      std::min<int>(40, room - headSize - static_cast<int>(tail.size()) - 3);
  std::string line = head;
  if (barWidth >= 5) {
    // With 40 cells, 300 of 1200 fills 40 * 300 / 1200 = 10 of them.
    std::string bar(static_cast<size_t>(barWidth * done / span), '#');
    bar.resize(static_cast<size_t>(barWidth), '.');
    line += " [" + bar + "]";
  }
  line += tail;
  // room is one column short of the width, so the line does not wrap and the carriage return finds
  // its start.
  if (static_cast<int>(line.size()) > room) line.resize(room);
  return line;
}

void ProgressBar::Draw(bool force) {
  if (!enabled_ || high_ <= low_) return;
  const auto now = Clock::now();
  const int64_t span = high_ - low_;
  const int percent = static_cast<int>(
      std::clamp<int64_t>(position_ - low_, 0, span) * 100 / span);
  // A redraw for each new percent, and at least every quarter second so the
  // rate and the time left keep up.
  if (!force && percent == lastPercent_ &&
      now - lastDraw_ < std::chrono::milliseconds(250))
    return;
  lastPercent_ = percent;
  lastDraw_ = now;
  const std::string line = Line(
      TerminalWidth(), std::chrono::duration<double>(now - started_).count());
  std::string padded = line;
  // A carriage return erases nothing, so blanks cover the end of a longer previous line.
  if (padded.size() < lastLength_)
    padded.append(lastLength_ - line.size(), ' ');
  lastLength_ = line.size();
  std::fprintf(stderr, "\r%s", padded.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace odu
