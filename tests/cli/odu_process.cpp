#include "odu_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/unit_settings.h"

extern char** environ;

namespace odu::testing {

namespace {

// Only a hung child reaches it; then it is killed so that the test fails
// instead of the whole run stalling.
constexpr int kHangMs = 60000;

class ArgvEnv {
 public:
  ArgvEnv(const std::vector<std::string>& args, const EnvChanges& changes) {
    args_.push_back(ODU_BINARY);
    args_.insert(args_.end(), args.begin(), args.end());
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos)
        env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // The unit the test's fixture started, as the library in the test
    // itself reaches it.
    for (const auto& [name, value] : odusim::testing::CurrentUnit().All())
      env[name] = value;
    for (const auto& [name, value] : changes) {
      if (value.empty())
        env.erase(name);
      else
        env[name] = value;
    }
    for (const auto& [name, value] : env) env_.push_back(name + "=" + value);
    for (std::string& a : args_) argv_.push_back(&a[0]);
    argv_.push_back(nullptr);
    for (std::string& e : env_) envp_.push_back(&e[0]);
    envp_.push_back(nullptr);
  }
  char** argv() { return argv_.data(); }
  char** envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_, env_;
  std::vector<char*> argv_, envp_;
};

// Reads every fd until it ends; `onData` sees each fd's text so far.
template <class OnData>
bool Drain(pid_t pid, std::vector<int> fds, std::vector<std::string*> sinks,
           OnData onData) {
  while (!fds.empty()) {
    std::vector<pollfd> polls;
    // Rebuilt each round because finished descriptors are erased; polls, fds and sinks must agree
    // index by index.
    for (int fd : fds) polls.push_back({fd, POLLIN, 0});
    // The limit starts afresh with each wait, so it bounds a silence and not the whole run.
    const int ready = ::poll(polls.data(), polls.size(), kHangMs);
    if (ready == 0) {
      ::kill(pid, SIGKILL);
      return false;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Goes backwards so that erasing an entry does not shift those still to be visited: if both of
    // two descriptors end at once, index 1 goes first and index 0 still matches polls[0].
    for (size_t i = polls.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
        onData(fds[i], *sinks[i]);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // End of file, or EIO from a terminal whose other side has closed.
      ::close(fds[i]);
      fds.erase(fds.begin() + static_cast<long>(i));
      sinks.erase(sinks.begin() + static_cast<long>(i));
    }
  }
  return true;
}

// Gives the exit status, or -1 for a child ended by a signal, such as one that Drain had to kill.
int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

OduRun RunOdu(const std::vector<std::string>& args, const EnvChanges& env,
              const std::string& input) {
  OduRun run;
  ArgvEnv command(args, env);
  int in[2], out[2], err[2];
  // The close-on-exec flag keeps these descriptors out of the child; the copies that dup2 makes as
  // 0, 1 and 2 do not carry it.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
      ::pipe2(err, O_CLOEXEC) != 0)
    return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // A session of its own: no controlling terminal, so the tool never asks
  // the person running the tests for a password.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, command.argv()[0], &actions,
                                  &attributes, command.argv(), command.envp());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // posix_spawn returns an error number and does not set errno, so anything but 0 means that there
  // is no child to read from or wait for.
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return run;
  }
  // Small inputs only: they fit the pipe before the child reads.
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty()) (void)::write(in[1], input.data(), input.size());
  ::close(in[1]);
  Drain(pid, {out[0], err[0]}, {&run.out, &run.err}, [](int, auto&) {});
  run.exitCode = Reap(pid);
  return run;
}

// Only stdout is a pipe here. Prompts, messages and echoed typing all come through the terminal
// and end up in run.err.
OduRun RunOduOnTerminal(const std::vector<std::string>& args,
                        const EnvChanges& env, const std::string& waitFor,
                        const std::string& answer, int columns) {
  OduRun run;
  // Built before the fork, because the child may not allocate memory and can only use pointers
  // that are ready.
  ArgvEnv command(args, env);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    return run;
  if (columns > 0) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  // Copied at once: ptsname returns a static buffer that a later call may overwrite.
  const std::string slavePath = ::ptsname(master);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here: the parent has threads.
    ::setsid();
    // Opened after setsid, since only a session leader without a controlling terminal can take
    // this one as its own.
    const int slave = ::open(slavePath.c_str(), O_RDWR);
    if (slave < 0) ::_exit(127);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(out[1], 1);
    ::dup2(slave, 2);
    ::execve(command.argv()[0], command.argv(), command.envp());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(master);
    return run;
  }
  // Drain closes the master once the child is gone; a second descriptor
  // still reads the terminal's modes.
  const int probe = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
  // With nothing to wait for, the answer counts as given and is not sent.
  bool answered = waitFor.empty();
  Drain(pid, {out[0], master}, {&run.out, &run.err},
        [&](int, const std::string& seen) {
          // Searches all the text so far, so a prompt that arrives in two reads is still found,
          // and the flag makes sure that the answer is written once.
          if (answered || seen.find(waitFor) == std::string::npos) return;
          answered = true;
          (void)::write(master, answer.data(), answer.size());
        });
  run.exitCode = Reap(pid);
  termios modes{};
  // Read after the child has ended, so it shows whether the tool left echo switched on.
  run.echoAtEnd = ::tcgetattr(probe, &modes) == 0 && (modes.c_lflag & ECHO);
  ::close(probe);
  return run;
}

}  // namespace odu::testing
