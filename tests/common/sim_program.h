// The odu-sim program (named by ODU_SIM) started as the demo and the Windows
// tests start it, with extra environment variables; stopped by its PID when
// the test ends, whatever happened.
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
  // Nothing is started when ODU_SIM is unset (program() is then null).
  SimProgram(std::vector<std::string> args,
             std::vector<std::pair<std::string, std::string>> env = {},
             int waitMs = 5000) {
    program_ = std::getenv("ODU_SIM");
    if (!program_) return;
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      for (const auto& [name, value] : env)
        ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program_)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program_, argv.data());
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
  const char* program_ = nullptr;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string printed_;
};

}  // namespace odusim::testing
