// odu_GetPHD of the whole log ring from the simulated unit on loopback,
// against a plain socket reading the very same reply bytes in the same run.
//
//   get_phd_bench [rounds]
//
// Prints records per second for both and the ratio library / raw. Both are
// measured alternately, after a warm-up, and reported as medians. The
// simulated unit formats the whole reply for every request, which both sides
// pay; a second pass serves the captured reply bytes from a replay unit that
// formats nothing, so that what remains is the reading itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rv4410.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr char kPassword[] = "secret";
constexpr char kCommandLine[] = "LOG 0, 15000";
constexpr char kCommand[] = "LOG 0, 15000\n";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "get_phd_bench: %s\n", what);
  std::exit(1);
}

int ConnectLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    Fail("connect");
  return fd;
}

void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = ::send(fd, data, size, MSG_NOSIGNAL);
    if (w <= 0) Fail("send");
    data += w;
    size -= static_cast<size_t>(w);
  }
}

// A bare client: login, then one command whose bytes it reads up to the
// prompt. Telnet negotiation from the unit is left unanswered.
class RawConsole {
 public:
  explicit RawConsole(uint16_t port) : fd_(ConnectLoopback(port)) {
    ReadUntil("login: ");
    Send("odu\n");
    ReadUntil(": ");
    Send(std::string(kPassword) + "\n");
    ReadUntil("ODU> ");
  }
  ~RawConsole() {
    Send("LOGOUT\n");
    ::close(fd_);
  }

  void Send(const std::string& text) { SendAll(fd_, text.data(), text.size()); }

  // Reads until the bytes received end with `tail`; returns their count.
  // With `capture`, every byte read is appended to it as well.
  size_t ReadUntil(const char* tail, std::string* capture = nullptr) {
    const size_t n = std::strlen(tail);
    std::string got;
    char buffer[65536];
    size_t total = 0;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) Fail("raw read: unit silent");
      const ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
      if (r <= 0) Fail("raw read: connection closed");
      if (capture) capture->append(buffer, static_cast<size_t>(r));
      // Keep only what the tail test needs, plus the count.
      got.append(buffer, static_cast<size_t>(r));
      total += static_cast<size_t>(r);
      if (got.size() > 64) got.erase(0, got.size() - 64);
      if (got.size() >= n && got.compare(got.size() - n, n, tail) == 0)
        return total;
    }
  }

 private:
  int fd_;
};

// A unit that formats nothing: it logs anyone in and answers the log
// command with bytes captured from the simulated unit, echo included.
class ReplayUnit {
 public:
  explicit ReplayUnit(std::string reply) : reply_(std::move(reply)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
        ::listen(listen_, 4) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      Fail("replay unit: listen");
    port_ = ntohs(a.sin_port);
  }
  ~ReplayUnit() {
    for (std::thread& t : sessions_) t.join();
    ::close(listen_);
  }

  uint16_t port() const { return port_; }

  // Serves the next connection on a thread of its own until it closes.
  void AcceptOne() {
    std::thread accepting([this] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) Fail("replay unit: accept");
      Serve(fd);
      ::close(fd);
    });
    sessions_.push_back(std::move(accepting));
  }

 private:
  static bool ReadCommand(int fd, std::string* line) {
    line->clear();
    for (char c;;) {
      if (::recv(fd, &c, 1, 0) != 1) return false;
      if (c == '\n') return true;
      line->push_back(c);
    }
  }

  static void Say(int fd, const std::string& text) {
    SendAll(fd, text.data(), text.size());
  }

  void Serve(int fd) const {
    std::string line;
    Say(fd, "replay unit\r\nmolva login: ");
    if (!ReadCommand(fd, &line)) return;
    Say(fd, line + "\r\nPASSWORD\t: ");
    if (!ReadCommand(fd, &line)) return;
    Say(fd, std::string(line.size(), '*') + "\r\n\r\nODU> ");
    while (ReadCommand(fd, &line) && line != "LOGOUT") {
      if (line == kCommandLine)
        Say(fd, reply_);
      else
        Say(fd, line + "\r\nODU> ");
    }
  }

  std::string reply_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::vector<std::thread> sessions_;
};

int32_t OpenLibrary(uint16_t port) {
  setenv("ODU_TELNET_PORT", std::to_string(port).c_str(), 1);
  int32_t handle = 0;
  const uint32_t r =
      odu_Open(&handle, ODU_CONNECTION_NETWORK, "127.0.0.1", kPassword);
  if (r != 0) {
    std::fprintf(stderr, "odu_Open: %u\n", r);
    std::exit(1);
  }
  return handle;
}

struct Timings {
  std::vector<double> library, plain, ratios;
};

// Runs both once unmeasured, then `rounds` times each, alternating which
// goes first so that a slow patch of the machine hits both alike.
Timings Alternate(int rounds, const std::function<void()>& library,
                  const std::function<void()>& plain) {
  library();
  plain();
  Timings t;
  const auto timed = [](const std::function<void()>& f) {
    const Clock::time_point t0 = Clock::now();
    f();
    return Seconds(Clock::now() - t0);
  };
  for (int i = 0; i < rounds; ++i) {
    double lib, raw;
    if (i % 2 == 0) {
      lib = timed(library);
      raw = timed(plain);
    } else {
      raw = timed(plain);
      lib = timed(library);
    }
    t.library.push_back(lib);
    t.plain.push_back(raw);
    t.ratios.push_back(lib / raw);
  }
  return t;
}

void Report(const char* title, const Timings& t) {
  const double lib = Median(t.library), raw = Median(t.plain);
  const auto range = [](const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return std::make_pair(*lo * 1e3, *hi * 1e3);
  };
  const auto [libLo, libHi] = range(t.library);
  const auto [rawLo, rawHi] = range(t.plain);
  std::printf("%s\n", title);
  std::printf("  odu_GetPHD        %6.1f ms  %8.0f records/s  (%.1f to %.1f)\n",
              lib * 1e3, LogRingSize / lib, libLo, libHi);
  std::printf("  plain socket      %6.1f ms  %8.0f records/s  (%.1f to %.1f)\n",
              raw * 1e3, LogRingSize / raw, rawLo, rawHi);
  std::printf("  ratio library/raw %6.2f  (median of round ratios %.2f)\n",
              lib / raw, Median(t.ratios));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

  odusim::Options options;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;

  std::vector<OduPhdRecord> records(LogRingSize);
  const auto getPhd = [&records](int32_t handle) {
    const uint32_t r = odu_GetPHD(handle, records.data(), 0, LogRingSize);
    if (r != 0) {
      std::fprintf(stderr, "odu_GetPHD: %u\n", r);
      std::exit(1);
    }
  };

  std::string reply;
  size_t replyBytes = 0;
  Timings simulated;
  {
    const int32_t handle = OpenLibrary(unit.telnetPort());
    RawConsole raw(unit.telnetPort());
    raw.Send(kCommand);
    raw.ReadUntil("ODU> ", &reply);
    simulated = Alternate(
        rounds, [&] { getPhd(handle); },
        [&] {
          raw.Send(kCommand);
          replyBytes = raw.ReadUntil("ODU> ");
        });
    odu_Close(handle);
  }

  Timings replayed;
  {
    ReplayUnit replay(reply);
    replay.AcceptOne();
    const int32_t handle = OpenLibrary(replay.port());
    replay.AcceptOne();
    RawConsole raw(replay.port());
    replayed = Alternate(
        rounds, [&] { getPhd(handle); },
        [&] {
          raw.Send(kCommand);
          raw.ReadUntil("ODU> ");
        });
    odu_Close(handle);
  }

  std::printf("records             %d\n", LogRingSize);
  std::printf("reply bytes         %zu (captured %zu)\n", replyBytes,
              reply.size());
  std::printf("rounds              %d each, medians (min to max in ms)\n",
              rounds);
  Report("simulated unit (formats each reply)", simulated);
  Report("replay unit (captured bytes, reading only)", replayed);
  const double consumer = Median(replayed.library) - Median(replayed.plain);
  std::printf("library reading     %.1f ns/record  %.2f ns/byte\n",
              consumer / LogRingSize * 1e9, consumer / reply.size() * 1e9);
  std::printf("ratio library/raw   %.2f (target 1.5 or less)\n",
              Median(simulated.library) / Median(simulated.plain));
  return 0;
}
