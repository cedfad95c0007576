#include "terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace odu
