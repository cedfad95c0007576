// Stopping a test's child process by its PID without waiting forever: a
// child that ignores the signal is killed.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace test_support {

// Sends the signal and waits up to boundMs for the end, then kills the
// child; its wait status, or -1 when it had to be killed.
inline int StopChild(pid_t pid, int signal, int boundMs = 5000) {
  int status = -1;
  ::kill(pid, signal);
  for (int waited = 0; waited < boundMs; waited += 10) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

}  // namespace test_support
