// odu_Open and odu_Close of a network connection, one after the other,
// against the simulated unit on loopback: login and logout per second.
//
//   open_close_bench [connections] [rounds]
//
// Prints the median rate over the rounds and the slowest single open and
// close seen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rv4410.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr char kPassword[] = "secret";

}  // namespace

int main(int argc, char** argv) {
  // Each closed connection leaves a socket in TIME_WAIT on loopback, so the
  // total stays well below the ephemeral port range.
  const int connections = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  odusim::Options options;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;
  const std::string port = std::to_string(unit.telnetPort());
  setenv("ODU_TELNET_PORT", port.c_str(), 1);

  std::vector<double> rates;
  double slowest = 0;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point begin = Clock::now();
    for (int i = 0; i < connections; ++i) {
      const Clock::time_point t0 = Clock::now();
      int32_t handle = 0;
      uint32_t r =
          odu_Open(&handle, ODU_CONNECTION_NETWORK, "127.0.0.1", kPassword);
      if (r != 0) {
        std::fprintf(stderr, "odu_Open: %u\n", r);
        return 1;
      }
      if ((r = odu_Close(handle)) != 0) {
        std::fprintf(stderr, "odu_Close: %u\n", r);
        return 1;
      }
      slowest = std::max(slowest, Seconds(Clock::now() - t0));
    }
    rates.push_back(connections / Seconds(Clock::now() - begin));
  }

  std::printf("connections/round   %d\n", connections);
  std::printf("rounds              %d (median below)\n", rounds);
  std::printf("open + close        %.0f per second  (%.1f us each)\n",
              Median(rates), 1e6 / Median(rates));
  std::printf("slowest pair        %.2f ms\n", slowest * 1e3);
  return 0;
}
