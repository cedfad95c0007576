// A Prometheus of a test's own (Debian's package): a generated config,
// its storage in the test's folder, on a free loopback port, stopped by
// its PID when the test ends.
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_fixture.h"
#include "common/child_stop.h"
#include "common/free_port.h"

extern char** environ;

namespace odu::testing {

class PrometheusServer {
 public:
  static constexpr char kBinary[] = "/usr/bin/prometheus";

  // `config` is the YAML of prometheus.yml; dir holds it, the storage and
  // the log.
  PrometheusServer(const TempDir& dir, const std::string& config)
      : log_(dir / "prometheus.log") {
    if (::access(kBinary, X_OK) != 0) {
      why_ = std::string("no ") + kBinary + " (Debian's prometheus package)";
      return;
    }
    WriteFile(dir / "prometheus.yml", config);
    // A port found free can be taken before Prometheus binds it: then
    // another port.
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
      port_ = test_support::FreeLoopbackPort();
      Spawn({kBinary, "--config.file=" + dir / "prometheus.yml",
             "--storage.tsdb.path=" + dir / "tsdb",
             "--web.listen-address=127.0.0.1:" + std::to_string(port_),
             "--log.level=warn"});
      if (!WaitReady()) Stop();
    }
    if (pid_ <= 0) why_ = "Prometheus did not start: " + ReadFile(log_);
  }
  ~PrometheusServer() { Stop(); }
  PrometheusServer(const PrometheusServer&) = delete;
  PrometheusServer& operator=(const PrometheusServer&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  std::string log() const { return ReadFile(log_); }

  // GET on its HTTP API, as JSON; null when it does not answer.
  Json Api(const std::string& path) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const httplib::Result r = client.Get(path.c_str());
    if (!r || r->status != 200) return Json();
    return ParseJson(r->body);
  }

 private:
  void Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) !=
        0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  // Until /-/ready answers 200 (bounded), or the process ends.
  bool WaitReady() {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      int status;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      httplib::Client client("127.0.0.1", port_);
      client.set_connection_timeout(1);
      client.set_read_timeout(2);
      const httplib::Result r = client.Get("/-/ready");
      if (r && r->status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void Stop() {
    if (pid_ > 0) test_support::StopChild(pid_, SIGTERM, 10000);
    pid_ = -1;
  }

  std::string log_;
  std::string why_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace odu::testing
