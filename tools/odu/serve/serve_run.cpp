#include "serve_run.h"

#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "access.h"
#include "collect/scheduler.h"
#include "collect/store.h"
#include "collect/visit.h"
#include "failure.h"
#include "fleet_files.h"
#include "live.h"
#include "reader.h"
#include "routes.h"
#include "units_config.h"

namespace odu::serve {

namespace {

// Bounds on every connection: a slow or silent client holds a worker
// this long at most, and a request carries no body worth reading.
constexpr time_t kReadTimeoutS = 5;
constexpr time_t kWriteTimeoutS = 10;
constexpr time_t kKeepAliveS = 5;
constexpr size_t kMaxBody = 4096;

// The units whose live values the page may show.
std::vector<UnitConfig> LiveUnits(const std::string& given, std::string* path) {
  *path = given.empty() ? DefaultUnitsConfigPath() : given;
  std::error_code error;
  if (given.empty() && !std::filesystem::exists(*path, error)) {
    path->clear();
    return {};
  }
  return ReadUnitsConfig(*path);
}

int64_t StaleAfterS(const std::string& text) {
  const std::optional<int64_t> ms = collect::ParseDurationMs(text);
  if (!ms)
    throw UsageError("--stale-after wants a duration such as 30m or 2h, not " +
                     text);
  return *ms / 1000;
}

// What the routes are given: the clock, and the token when one is wanted.
RouteOptions Routes(const ServeOptions& o, const ListenAddress& address,
                    std::optional<Token>* token, std::string* tokenPath) {
  RouteOptions routes;
  routes.now = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  *tokenPath = o.tokenFile.empty() ? DefaultTokenPath() : o.tokenFile;
  if (!address.loopback || !o.tokenFile.empty()) {
    *token = LoadOrCreateToken(*tokenPath);
    routes.token = (*token)->value;
  }
  return routes;
}

LiveSettings LivePace(double everyS) {
  LiveSettings settings;
  settings.period =
      std::chrono::milliseconds(static_cast<int64_t>(everyS * 1000));
  settings.linger =
      std::max(std::chrono::milliseconds(6000), 3 * settings.period);
  return settings;
}

void Bound(httplib::Server& server) {
  server.set_read_timeout(kReadTimeoutS);
  server.set_write_timeout(kWriteTimeoutS);
  server.set_keep_alive_timeout(kKeepAliveS);
  server.set_payload_max_length(kMaxBody);
}

// The port it listens on; a tool error when it cannot bind.
int Bind(httplib::Server& server, const ListenAddress& address,
         const std::string& listen) {
  int port = address.port;
  if (port == 0) {
    port = server.bind_to_any_port(address.host);
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(address.host, port)) {
    port = 0;
  }
  if (port == 0)
    throw ToolError("cannot listen on " + listen +
                    " (in use, or not an address of this machine)");
  return port;
}

void Announce(const ServeOptions& o, const ListenAddress& address, int port,
              const std::optional<Token>& token, const std::string& tokenPath) {
  const std::string host = address.host.find(':') == std::string::npos
                               ? address.host
                               : "[" + address.host + "]";
  const std::string url = "http://" + host + ":" + std::to_string(port) + "/";
  std::cout << "odu serve: " << url << " over " << o.db << '\n';
  if (token && token->created)
    std::cout << "odu serve: new token (shown this once, kept in " << tokenPath
              << "): " << token->value << "\nodu serve: open " << url
              << "?token=" << token->value << '\n';
  else if (token)
    std::cout << "odu serve: requests need the token kept in " << tokenPath
              << '\n';
  std::cout << "odu serve: ready; Ctrl-C stops" << std::endl;
}

// Serves until SIGINT or SIGTERM, which the caller has blocked in every
// thread; false when the server stopped on an error.
bool ListenUntilStopped(httplib::Server& server, const sigset_t& stopSignals) {
  // stop() ends only a loop that runs, and a signal may come right after
  // "ready", before the loop has begun: the stopper waits for it to begin.
  std::atomic<bool> listening{true};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    while (listening && !server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
  });
  const bool listened = server.listen_after_bind();
  listening = false;
  // The stopper waits for a signal that may never come: send it one.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return listened || !server.is_running();
}

}  // namespace

void RunServe(const ServeOptions& o) {
  const ListenAddress address = ParseListen(o.listen);
  const int64_t staleAfterS = StaleAfterS(o.staleAfter);
  std::unique_ptr<Reader> reader = Reader::Open(o.db);
  std::string unitsFile;
  std::vector<UnitConfig> units = LiveUnits(o.config, &unitsFile);
  // Before any session's thread: connections set their unit's values in
  // place.
  collect::PrepareConnectionSettings();
  std::optional<Token> token;
  std::string tokenPath;
  RouteOptions routes = Routes(o, address, &token, &tokenPath);
  routes.staleAfterS = staleAfterS;

  // SIGINT and SIGTERM go to the thread that stops the server, not to
  // the workers.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  Bound(server);
  // Declared after the server's routes use it and ended before the
  // server goes: each session logs out.
  LiveSessions live(std::move(units), LivePace(o.liveEveryS));
  routes.live = &live;
  routes.unitsFile = unitsFile;
  InstallRoutes(server, *reader, routes);
  const int port = Bind(server, address, o.listen);
  Announce(o, address, port, token, tokenPath);
  if (!ListenUntilStopped(server, stopSignals))
    throw ToolError("the server stopped on an error");
}

}  // namespace odu::serve
