#include "terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace odu {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> PromptSecret(const std::string& question) {
  int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  // Echo off before the question: what is typed once the question shows
  // is neither echoed nor discarded by the flush.
  ::tcsetattr(fd, TCSAFLUSH, &quiet);
  (void)::write(fd, question.data(), question.size());
  std::string answer;
  bool ended = false;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) {
      ended = answer.empty();
      break;
    }
    if (c == '\n' || c == '\r') break;
    answer.push_back(c);
  }
  ::tcsetattr(fd, TCSAFLUSH, &saved);
  ::close(fd);
  if (ended) return std::nullopt;
  return answer;
}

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
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace odu
