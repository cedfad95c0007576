// The simulated unit's serial port shared with the terminal programs a
// technician runs beside the library: picocom (flock) and minicom (a UUCP
// lock file in the system's lock folder). Whichever holds the port first
// keeps it; the other is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/child_stop.h"
#include "common/sim_fixture.h"
#include "integration/serial_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::testing::SimTest;

bool Installed(const std::string& program) {
  return ::access(("/usr/bin/" + program).c_str(), X_OK) == 0;
}

// A terminal program on a pty of its own, as a person would run it; stopped
// by its PID at the end.
class TerminalProgram {
 public:
  explicit TerminalProgram(std::vector<std::string> argv) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      return;
    const std::string slave = ::ptsname(master_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int tty = ::open(slave.c_str(), O_RDWR);
      if (tty < 0) ::_exit(126);
      for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
      ::setenv("TERM", "xterm", 1);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(&a[0]);
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~TerminalProgram() {
    if (pid_ > 0 && !exited_) test_support::StopChild(pid_, SIGTERM);
    if (master_ >= 0) ::close(master_);
  }
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }

  // Whether the program has shown text within boundMs.
  bool WaitFor(const std::string& text, int boundMs = 10000) {
    return Pump(boundMs,
                [&] { return output_.find(text) != std::string::npos; });
  }
  // Its exit status once it ended within boundMs, or -1.
  int WaitExit(int boundMs = 10000) {
    Pump(boundMs, [&] {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
      }
      return exited_;
    });
    return exited_ ? status_ : -1;
  }
  // Ends it as a person's SIGTERM would.
  void Stop() {
    status_ = test_support::StopChild(pid_, SIGTERM);
    exited_ = true;
  }

 private:
  template <class Done>
  bool Pump(int boundMs, Done done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<size_t>(n));
      }
    }
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string output_;
};

struct Peer {
  const char* name;
  std::vector<std::string> argv;  // the device follows
  const char* ready;              // shown once it holds the port
};

// minicom keeps its lock files in /var/lock; the library's first choice
// must be the same folder for them to see each other.
bool LockFoldersAgree() {
  struct stat run {
  }, var{};
  return ::stat("/run/lock", &run) == 0 && ::stat("/var/lock", &var) == 0 &&
         run.st_ino == var.st_ino && run.st_dev == var.st_dev;
}

std::vector<Peer> AvailablePeers() {
  std::vector<Peer> peers;
  if (Installed("picocom"))
    peers.push_back(
        {"picocom", {"/usr/bin/picocom", "-b", "38400"}, "Terminal ready"});
  if (Installed("minicom") && LockFoldersAgree())
    peers.push_back({"minicom",
                     {"/usr/bin/minicom", "-b", "38400", "-D"},
                     "Welcome to minicom"});
  return peers;
}

class SerialPeers : public SimTest {
 protected:
  void Configure(Options& options) override {
    options.serial = true;
    options.password = kUnitPassword;
  }
  LinePauseClock clock_;
};

TEST_F(SerialPeers, APortATerminalProgramHoldsIsRefusedAtOpen) {
  const std::vector<Peer> peers = AvailablePeers();
  if (peers.empty()) GTEST_SKIP() << "neither picocom nor minicom installed";
  for (const Peer& peer : peers) {
    std::vector<std::string> argv = peer.argv;
    argv.push_back(sim().serialPath());
    TerminalProgram program(argv);
    ASSERT_TRUE(program.started()) << peer.name;
    ASSERT_TRUE(program.WaitFor(peer.ready)) << peer.name << " did not start:\n"
                                             << program.output();
    {
      SerialSession session;
      EXPECT_EQ(session.result(), ODU_ERROR_ACCESS_DENIED) << peer.name;
    }
    // Once it lets go, the port is the library's.
    program.Stop();
    SerialSession after;
    EXPECT_EQ(after.result(), 0u) << peer.name;
  }
}

TEST_F(SerialPeers, ATerminalProgramCannotTakeThePortTheLibraryHolds) {
  const std::vector<Peer> peers = AvailablePeers();
  if (peers.empty()) GTEST_SKIP() << "neither picocom nor minicom installed";
  SerialSession session;
  ASSERT_EQ(session.result(), 0u);
  for (const Peer& peer : peers) {
    std::vector<std::string> argv = peer.argv;
    argv.push_back(sim().serialPath());
    TerminalProgram program(argv);
    ASSERT_TRUE(program.started()) << peer.name;
    const int status = program.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
        << peer.name << " took the port:\n"
        << program.output();
    OduStatus unit{};
    EXPECT_EQ(odu_GetStatus(session.handle(), &unit), 0u)
        << peer.name << " disturbed the library's session";
  }
}

}  // namespace
}  // namespace rv4410::testing
