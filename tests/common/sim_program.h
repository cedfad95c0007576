// The odu-sim program (named by ODU_SIM unless given) started as the demo
// and the Windows tests start it, with its arguments and environment
// variables of its own; stopped by its PID when the test ends, whatever
// happened.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/child_stop.h"

namespace odusim::testing {

class SimProgram {
 public:
  // `env` is put over this process's environment for the child alone.
  // Nothing is started without a program (program() is then null).
  SimProgram(std::vector<std::string> args,
             std::vector<std::pair<std::string, std::string>> env = {},
             int waitMs = 5000, const char* program = std::getenv("ODU_SIM")) {
    program_ = program;
    if (!program_) return;
    std::vector<std::string> childEnv = ChildEnvironment(env);
    std::vector<char*> envp;
    for (std::string& e : childEnv) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program_)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execve(program_, argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    char buffer[256];
    pollfd ready{out[0], POLLIN, 0};
    for (ssize_t n; printed_.find("odu-sim: ready\n") == std::string::npos &&
                    ::poll(&ready, 1, waitMs) > 0 &&
                    (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
      printed_.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    const size_t at = printed_.find("odu-sim: telnet 127.0.0.1:");
    unsigned port = 0;
    if (at != std::string::npos)
      std::sscanf(printed_.c_str() + at, "odu-sim: telnet 127.0.0.1:%u", &port);
    port_ = static_cast<uint16_t>(port);
  }
  ~SimProgram() {
    if (pid_ > 0) Stop(SIGKILL);
  }
  SimProgram(const SimProgram&) = delete;
  SimProgram& operator=(const SimProgram&) = delete;

  const char* program() const { return program_; }
  // The Telnet port it printed; 0 when it printed none.
  uint16_t port() const { return port_; }
  const std::string& printed() const { return printed_; }

  // Sends the signal and waits up to 5 s for the end (then kills it); the
  // wait status, or -1 when it had to be killed.
  int Stop(int signal) {
    if (pid_ <= 0) return -1;
    const int status = test_support::StopChild(pid_, signal);
    pid_ = -1;  // reaped: the number may be another process's now
    return status;
  }

 private:
  static std::vector<std::string> ChildEnvironment(
      const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool changed = false;
      for (const auto& change : changes) changed |= change.first == name;
      if (!changed) all.push_back(entry);
    }
    for (const auto& [name, value] : changes) all.push_back(name + "=" + value);
    return all;
  }

  const char* program_ = nullptr;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string printed_;
};

}  // namespace odusim::testing
