// scripts/ftp_server.py (a real FTP server, Debian's pyftpdlib) run as a
// child process on a loopback ephemeral port, for one test. Its readiness
// line gives the port; the child is stopped by its PID.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/child_stop.h"

extern char** environ;

namespace rv4410::testing {

class FtpServer {
 public:
  // Bound on the server's start; only a broken install reaches it.
  static constexpr int kStartMs = 15000;

  // Serves root to user/password; a session starts in loginFolder. options
  // go to the script as they are (--refuse, --command-log).
  FtpServer(const std::string& root, const std::string& user,
            const std::string& password, const std::string& loginFolder = "/",
            const std::vector<std::string>& options = {})
      : root_(root) {
    int out[2];
    if (::pipe(out) != 0) return;
    const std::string script = ScriptPath();
    std::vector<std::string> args = {
        "/usr/bin/python3", script, "--root",         root,       "--port", "0",
        "--user",           user,   "--login-folder", loginFolder};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The password goes by the environment: other users read the argument
    // list.
    std::string passwordVariable = "FTP_SERVER_PASSWORD=" + password;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("FTP_SERVER_PASSWORD=", 0) != 0)
        envp.push_back(*e);
    envp.push_back(&passwordVariable[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(),
                    envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    while (pid_ > 0 && line.find('\n') == std::string::npos) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, kStartMs) <= 0) break;
      char buffer[256];
      ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    const std::string key = "ready port=";
    const size_t at = line.find(key);
    if (at != std::string::npos)
      port_ = static_cast<uint16_t>(std::atoi(line.c_str() + at + key.size()));
  }
  ~FtpServer() {
    if (pid_ > 0) test_support::StopChild(pid_, SIGTERM);
  }
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  // 0 when the server did not come up.
  uint16_t port() const { return port_; }
  const std::string& root() const { return root_; }

  static std::string ScriptPath() {
    const std::string here = __FILE__;  // <repo>/tests/common/ftp_server.h
    return here.substr(0, here.rfind("/tests/")) + "/scripts/ftp_server.py";
  }

 private:
  std::string root_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace rv4410::testing
