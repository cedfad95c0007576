// odu_GetPHD of the whole log ring from the simulated unit on loopback,
// against two bare clients in the same run: a plain socket read of the very
// same reply bytes, and a plain C read-and-parse of them into the same
// records.
//
//   get_phd_bench [rounds]
//
// Each round runs the three once, in an order that turns with the round,
// after a warm-up. Prints the calling thread's CPU time and the wall time
// of each (min / median / max) and the ratios of the library to each bare
// client within every round. The simulated unit formats the whole reply
// for every request, which all sides pay; a second pass serves the captured
// reply bytes from a replay unit that formats nothing, so that what remains
// is the reading itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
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
using bench::Spread;
using bench::ThreadCpuSeconds;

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

  // Reads up to the prompt in chunks of at most `size` bytes; `chunk`
  // takes each as it comes. The count of bytes read.
  template <class Chunk>
  size_t ReadReply(char* buffer, size_t size, Chunk&& chunk) {
    size_t total = 0;
    char last[5] = {};
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) Fail("raw read: unit silent");
      const ssize_t r = ::recv(fd_, buffer, size, 0);
      if (r <= 0) Fail("raw read: connection closed");
      const size_t n = static_cast<size_t>(r);
      chunk(buffer, n);
      total += n;
      // The prompt's five bytes may arrive split.
      if (n >= 5) {
        std::memcpy(last, buffer + n - 5, 5);
      } else {
        std::memmove(last, last + n, 5 - n);
        std::memcpy(last + 5 - n, buffer, n);
      }
      if (std::memcmp(last, "ODU> ", 5) == 0) return total;
    }
  }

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

// A bare C parse of the unit's LOG lines: fixed places, no checks beyond
// the line's length and its leading digit, the same records as the library.
class PlainLogParser {
 public:
  explicit PlainLogParser(OduPhdRecord* records) : records_(records) {}

  // A chunk of the reply; a line split across chunks waits in carry_.
  void Take(const char* bytes, size_t size) {
    const char* p = bytes;
    const char* const end = bytes + size;
    if (carried_ > 0) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
      const size_t n = nl ? static_cast<size_t>(nl + 1 - p) : size;
      if (carried_ + n > sizeof carry_) Fail("plain parse: line too long");
      std::memcpy(carry_ + carried_, p, n);
      carried_ += n;
      p += n;
      if (!nl) return;
      Line(carry_, carried_ - 1);
      carried_ = 0;
    }
    for (;;) {
      const char* nl = static_cast<const char*>(
          std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;
      Line(p, static_cast<size_t>(nl - p));
      p = nl + 1;
    }
    const size_t rest = static_cast<size_t>(end - p);
    if (rest > sizeof carry_) Fail("plain parse: line too long");
    std::memcpy(carry_, p, rest);
    carried_ = rest;
  }

 private:
  static int Decimal(const char* p, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i) v = v * 10 + (p[i] - '0');
    return v;
  }
  static unsigned Hex(const char* p) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = p[i];
      v = v << 4 |
          static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
  }
  // Days since 1970-01-01 of a proleptic Gregorian date.
  static int64_t Days(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  }

  // "YYYY-MM-DD hh:mm:ss c0 c1 c2 c3 c4 c5 slot", CR at the end.
  void Line(const char* p, size_t n) {
    if (n > 0 && p[n - 1] == '\r') --n;
    if (n < 51 || p[0] < '0' || p[0] > '9') return;
    const int64_t seconds =
        Days(Decimal(p, 4), Decimal(p + 5, 2), Decimal(p + 8, 2)) * 86400 +
        Decimal(p + 11, 2) * 3600 + Decimal(p + 14, 2) * 60 +
        Decimal(p + 17, 2);
    const int slot = Decimal(p + 50, static_cast<int>(n - 50)) % LogRingSize;
    OduPhdRecord& r = records_[slot];
    r.time = seconds < 0 || seconds > INT32_MAX ? INT32_MIN
                                                : static_cast<int32_t>(seconds);
    for (int i = 0; i < 6; ++i)
      r.code[i] = static_cast<uint16_t>(Hex(p + 20 + 5 * i));
  }

  OduPhdRecord* records_;
  char carry_[256];
  size_t carried_ = 0;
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

struct Sample {
  std::vector<double> cpu, wall;
};

enum Side { kLibrary, kParse, kRead, kSides };
constexpr const char* kSideNames[kSides] = {
    "odu_GetPHD", "plain read-and-parse", "plain read"};

struct Timings {
  Sample side[kSides];
  // Library over each bare client, within each round.
  Sample overParse, overRead;
};

// Runs each side once unmeasured, then `rounds` times each, the order
// turning with the round so that a slow patch of the machine hits all alike.
Timings Alternate(int rounds, const std::function<void()> (&run)[kSides]) {
  for (const auto& f : run) f();
  Timings t;
  for (int i = 0; i < rounds; ++i) {
    double cpu[kSides], wall[kSides];
    for (int k = 0; k < kSides; ++k) {
      const int s = (i + k) % kSides;
      const double c0 = ThreadCpuSeconds();
      const Clock::time_point t0 = Clock::now();
      run[s]();
      wall[s] = Seconds(Clock::now() - t0);
      cpu[s] = ThreadCpuSeconds() - c0;
    }
    for (int s = 0; s < kSides; ++s) {
      t.side[s].cpu.push_back(cpu[s]);
      t.side[s].wall.push_back(wall[s]);
    }
    t.overParse.cpu.push_back(cpu[kLibrary] / cpu[kParse]);
    t.overParse.wall.push_back(wall[kLibrary] / wall[kParse]);
    t.overRead.cpu.push_back(cpu[kLibrary] / cpu[kRead]);
    t.overRead.wall.push_back(wall[kLibrary] / wall[kRead]);
  }
  return t;
}

void Report(const char* title, const Timings& t) {
  std::printf("%s\n", title);
  std::printf("  %-28s %-25s %s\n", "ms (min median max)", "CPU", "wall");
  for (int s = 0; s < kSides; ++s)
    std::printf("  %-28s %-25s %s\n", kSideNames[s],
                Spread(t.side[s].cpu, 1e3).c_str(),
                Spread(t.side[s].wall, 1e3).c_str());
  std::printf("  %-28s %-25s %s\n", "ratio library/read-and-parse",
              Spread(t.overParse.cpu, 1).c_str(),
              Spread(t.overParse.wall, 1).c_str());
  std::printf("  %-28s %-25s %s\n", "ratio library/plain read",
              Spread(t.overRead.cpu, 1).c_str(),
              Spread(t.overRead.wall, 1).c_str());
}

// The sides of one unit: the library on its own connection, both bare
// clients on another.
Timings Measure(int rounds, int32_t handle, RawConsole& raw,
                std::vector<OduPhdRecord>& libraryRecords,
                std::vector<OduPhdRecord>& plainRecords) {
  static char buffer[65536];
  const std::function<void()> run[kSides] = {
      [&] {
        const uint32_t r =
            odu_GetPHD(handle, libraryRecords.data(), 0, LogRingSize);
        if (r != 0) {
          std::fprintf(stderr, "odu_GetPHD: %u\n", r);
          std::exit(1);
        }
      },
      [&] {
        PlainLogParser parser(plainRecords.data());
        raw.Send(kCommand);
        raw.ReadReply(buffer, sizeof buffer, [&](const char* bytes, size_t n) {
          parser.Take(bytes, n);
        });
      },
      [&] {
        raw.Send(kCommand);
        raw.ReadReply(buffer, sizeof buffer, [](const char*, size_t) {});
      },
  };
  return Alternate(rounds, run);
}

bool SameRecords(const std::vector<OduPhdRecord>& a,
                 const std::vector<OduPhdRecord>& b) {
  return std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

  odusim::Options options;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;

  std::vector<OduPhdRecord> libraryRecords(LogRingSize),
      plainRecords(LogRingSize);
  std::string reply;
  Timings simulated;
  {
    const int32_t handle = OpenLibrary(unit.telnetPort());
    RawConsole raw(unit.telnetPort());
    raw.Send(kCommand);
    raw.ReadUntil("ODU> ", &reply);
    simulated = Measure(rounds, handle, raw, libraryRecords, plainRecords);
    odu_Close(handle);
  }
  const bool sameSimulated = SameRecords(libraryRecords, plainRecords);

  Timings replayed;
  {
    ReplayUnit replay(reply);
    replay.AcceptOne();
    const int32_t handle = OpenLibrary(replay.port());
    replay.AcceptOne();
    RawConsole raw(replay.port());
    replayed = Measure(rounds, handle, raw, libraryRecords, plainRecords);
    odu_Close(handle);
  }
  const bool same = sameSimulated && SameRecords(libraryRecords, plainRecords);

  std::printf("records             %d\n", LogRingSize);
  std::printf("reply bytes         %zu\n", reply.size());
  std::printf("rounds              %d each, order turning each round\n",
              rounds);
  std::printf("records alike       %s (library and plain parse)\n",
              same ? "yes" : "NO");
  Report("simulated unit (formats each reply)", simulated);
  Report("replay unit (captured bytes, reading only)", replayed);
  const double reading =
      Median(replayed.side[kLibrary].cpu) - Median(replayed.side[kRead].cpu);
  std::printf(
      "library reading     %.1f ns/record  %.2f ns/byte (CPU beyond "
      "the plain read)\n",
      reading / LogRingSize * 1e9, reading / reply.size() * 1e9);
  std::printf(
      "targets (median CPU) library/read-and-parse %.2f on the "
      "simulated unit (1.5 or less), library/plain read %.2f on the "
      "replay unit (4 or less)\n",
      Median(simulated.overParse.cpu), Median(replayed.overRead.cpu));
  return same ? 0 : 1;
}
