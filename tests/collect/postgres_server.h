// A PostgreSQL server of a test's own: a fresh cluster in a temporary
// folder on a free loopback port, run by an unprivileged user (nobody when
// the tests run as root, as CI does), stopped by its PID when the test
// ends, whatever happened.
#pragma once

#include <glob.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/free_port.h"

namespace odu::testing {

class PostgresServer {
 public:
  PostgresServer() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/odu-postgres-XXXXXX";
    if (!::mkdtemp(&pattern[0])) {
      why_ = "cannot make a temporary folder";
      return;
    }
    dir_ = pattern;
    const std::string bin = FindBin();
    if (bin.empty()) {
      why_ = "no PostgreSQL server binaries under /usr/lib/postgresql";
      return;
    }
    const std::string data = In("data");
    const bool root = ::geteuid() == 0;
    // The server refuses to run as root: the folder goes to nobody.
    const std::string as = root ? "runuser -u nobody -- " : "";
    if (root && std::system(("chown nobody '" + dir_ + "'").c_str()) != 0) {
      why_ = "cannot hand the folder to nobody";
      return;
    }
    if (Run(as + "'" + bin + "/initdb' -D '" + data +
            "' -U odu --auth=trust -E UTF8 --no-sync >'" + In("initdb.log") +
            "' 2>&1") != 0) {
      why_ = "initdb failed: " + ReadFile(In("initdb.log"));
      return;
    }
    const std::string log = In("server.log");
    // A port found free can be taken by another test before the server
    // binds it: then another port.
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = test_support::FreeLoopbackPort();
      const std::string options =
          "-p " + std::to_string(port_) + " -k '" + dir_ +
          "' -c listen_addresses=127.0.0.1 -c fsync=off";
      const bool started =
          Run(as + "'" + bin + "/pg_ctl' -D '" + data + "' -o \"" + options +
              "\" -l '" + log + "' -w -t 30 start >/dev/null 2>&1") == 0;
      // Its PID, also when pg_ctl gave up waiting.
      std::ifstream pidFile(data + "/postmaster.pid");
      pid_ = 0;
      pidFile >> pid_;
      if (started && pid_ > 0) return;
      Stop();
    }
    why_ = "the server did not start: " + ReadFile(log);
  }

  ~PostgresServer() {
    Stop();
    if (!dir_.empty()) (void)std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  std::string Url(const std::string& database = "postgres") const {
    return "postgresql://odu@127.0.0.1:" + std::to_string(port_) + "/" +
           database;
  }

 private:
  // Immediate shutdown, then the hard way if it lingers.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGQUIT);
    for (int i = 0; i < 100 && ::kill(pid_, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::kill(pid_, 0) == 0) ::kill(pid_, SIGKILL);
    pid_ = 0;
  }

  std::string In(const std::string& name) const { return dir_ + "/" + name; }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  static int Run(const std::string& command) {
    return std::system(command.c_str());
  }

  static std::string FindBin() {
    glob_t found{};
    std::string bin;
    if (::glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &found) == 0 &&
        found.gl_pathc > 0) {
      bin = found.gl_pathv[found.gl_pathc - 1];
      bin.resize(bin.size() - std::string("/pg_ctl").size());
    }
    globfree(&found);
    return bin;
  }

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = 0;
  std::string why_;
};

}  // namespace odu::testing
