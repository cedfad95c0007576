#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <iterator>

#include "terminal.h"

namespace odu {

namespace {

// The terminal's state while a prompt has echo off, for the signal handler.
int promptFd = -1;
termios promptSaved{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreAndEnd(int signal) {
  if (promptFd >= 0) {
    ::tcsetattr(promptFd, TCSAFLUSH, &promptSaved);
    (void)::write(promptFd, "\n", 1);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// While alive, a signal that ends the tool puts the terminal back first.
class EchoOffGuard {
 public:
  EchoOffGuard(int fd, const termios& saved) {
    promptSaved = saved;
    promptFd = fd;
    struct sigaction action {};
    action.sa_handler = RestoreAndEnd;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &action, &previous_[i]);
  }
  ~EchoOffGuard() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    promptFd = -1;
  }
  EchoOffGuard(const EchoOffGuard&) = delete;
  EchoOffGuard& operator=(const EchoOffGuard&) = delete;

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
};

std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted = true; }

}  // namespace

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

int TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return 80;
}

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
  std::string answer;
  bool ended = false;
  {
    EchoOffGuard guard(fd, saved);
    // Echo off before the question: what is typed once the question shows
    // is neither echoed nor discarded by the flush.
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    (void)::write(fd, question.data(), question.size());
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
  }
  ::close(fd);
  if (ended) return std::nullopt;
  return answer;
}

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Restarted: a read of the library's that Ctrl-C lands in carries on, and
  // the loop sees the flag once the call returns.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interrupted.load(); }

void UseBinaryStandardStreams() {}

}  // namespace odu
