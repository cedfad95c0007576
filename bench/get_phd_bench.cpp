// odu_GetPHD of the whole log ring from the simulated unit on loopback,
// against a plain socket reading the very same reply bytes in the same run.
//
//   get_phd_bench [rounds]
//
// Prints records per second for both and the ratio library / raw.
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
#include <string>
#include <vector>

#include "rv4410.h"
#include "sim/simulator.h"

namespace {

constexpr char kPassword[] = "secret";
constexpr char kCommand[] = "LOG 0, 15000\n";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A bare client: login, then one command whose bytes it reads up to the
// prompt. Telnet negotiation from the unit is left unanswered.
class RawConsole {
 public:
  explicit RawConsole(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::perror("connect");
      std::exit(1);
    }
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

  void Send(const std::string& text) {
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(text.size())) {
      std::perror("send");
      std::exit(1);
    }
  }

  // Reads until the bytes received end with `tail`; returns their count.
  size_t ReadUntil(const char* tail) {
    const size_t n = std::strlen(tail);
    std::string got;
    char buffer[65536];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) {
        std::fprintf(stderr, "raw read: unit silent\n");
        std::exit(1);
      }
      const ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
      if (r <= 0) {
        std::fprintf(stderr, "raw read: connection closed\n");
        std::exit(1);
      }
      // Keep only what the tail test needs, plus the count.
      got.append(buffer, static_cast<size_t>(r));
      total_ += static_cast<size_t>(r);
      if (got.size() > 64) got.erase(0, got.size() - 64);
      if (got.size() >= n && got.compare(got.size() - n, n, tail) == 0) {
        const size_t count = total_;
        total_ = 0;
        return count;
      }
    }
  }

 private:
  int fd_ = -1;
  size_t total_ = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  odusim::Options options;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;
  const std::string port = std::to_string(unit.telnetPort());
  setenv("ODU_TELNET_PORT", port.c_str(), 1);

  int32_t handle = 0;
  uint32_t r =
      odu_Open(&handle, ODU_CONNECTION_NETWORK, "127.0.0.1", kPassword);
  if (r != 0) {
    std::fprintf(stderr, "odu_Open: %u\n", r);
    return 1;
  }
  std::vector<OduPhdRecord> records(LogRingSize);
  RawConsole raw(unit.telnetPort());

  std::vector<double> library, plain;
  size_t replyBytes = 0;
  for (int i = 0; i < rounds; ++i) {
    // Alternate, so that a slow patch of the machine hits both.
    Clock::time_point t0 = Clock::now();
    r = odu_GetPHD(handle, records.data(), 0, LogRingSize);
    library.push_back(Seconds(Clock::now() - t0));
    if (r != 0) {
      std::fprintf(stderr, "odu_GetPHD: %u\n", r);
      return 1;
    }
    t0 = Clock::now();
    raw.Send(kCommand);
    replyBytes = raw.ReadUntil("ODU> ");
    plain.push_back(Seconds(Clock::now() - t0));
  }
  odu_Close(handle);

  const double lib = Median(library), raws = Median(plain);
  std::printf("records             %d\n", LogRingSize);
  std::printf("reply bytes         %zu\n", replyBytes);
  std::printf("rounds              %d (medians below)\n", rounds);
  std::printf("odu_GetPHD          %.1f ms  %.0f records/s\n", lib * 1e3,
              LogRingSize / lib);
  std::printf("plain socket        %.1f ms  %.0f records/s\n", raws * 1e3,
              LogRingSize / raws);
  std::printf("ratio library/raw   %.2f (target 1.5 or less)\n", lib / raws);
  return 0;
}
