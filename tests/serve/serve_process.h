// `odu serve` started by a test in the background, on a free loopback
// port, stopped by its PID when the test ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_fixture.h"
#include "common/child_stop.h"

extern char** environ;

namespace odu::testing {

class ServeProcess {
 public:
  // Waits (bounded) for the line that gives the address, or for the exit.
  ServeProcess(const std::vector<std::string>& args, const std::string& outPath,
               const EnvChanges& env = {})
      : outPath_(outPath) {
    std::vector<std::string> all = {ODU_BINARY, "serve"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const auto& [key, value] : env)
        replaced |= entry.rfind(key + "=", 0) == 0;
      if (!replaced) envText.push_back(entry);
    }
    for (const auto& [key, value] : env)
      if (!value.empty()) envText.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(),
                    envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      if (out().find("ready;") != std::string::npos) break;
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string text = out();
    const size_t at = text.find("odu serve: http://");
    const size_t colon = text.find(':', at + 18);
    if (at != std::string::npos && colon != std::string::npos)
      port_ = std::atoi(text.c_str() + colon + 1);
  }
  // A serve that lets SIGTERM go unheeded ends the test program (each
  // test runs in one of its own) instead of holding it.
  ~ServeProcess() {
    if (pid_ > 0 && test_support::StopChild(pid_, SIGTERM) == -1) {
      std::fprintf(stderr, "odu serve did not stop on SIGTERM\n");
      std::abort();
    }
  }

  int port() const { return port_; }  // 0 when it never said
  int exitCode() const { return exitCode_; }
  std::string out() const { return ReadFile(outPath_); }

 private:
  std::string outPath_;
  pid_t pid_ = -1;
  int port_ = 0;
  int exitCode_ = -1;  // -1 while it runs
};

}  // namespace odu::testing
