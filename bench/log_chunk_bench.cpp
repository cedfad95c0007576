// The tool's log download of the whole ring over loopback, in the chunks it
// adapts to the line's pace against the fixed 500-record chunks it used
// before, side by side in one run.
//
//   log_chunk_bench [rounds]
//
// Prints both medians and the ratio adaptive / fixed; a ratio near 1.00 (or
// below) means the adaptation costs the network download nothing.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "log_download.h"
#include "loopback.h"
#include "rv4410.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr char kPassword[] = "secret";

double Timed(const std::function<void()>& f) {
  const Clock::time_point t0 = Clock::now();
  f();
  return Seconds(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  odusim::Options options;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;
  const int32_t handle = bench::OpenLibrary(unit.telnetPort(), kPassword);

  const odu::RingSpan ring{0, LogRingSize};
  size_t rows = 0;
  const auto download = [&](uint32_t chunk) {
    return [&, chunk] { rows = odu::DownloadSpan(handle, ring, chunk).size(); };
  };
  download(0)();
  download(500)();
  std::vector<double> adaptive, fixed, ratios;
  for (int i = 0; i < rounds; ++i) {
    // Alternating which goes first, so a slow patch hits both alike.
    double a, f;
    if (i % 2 == 0) {
      a = Timed(download(0));
      f = Timed(download(500));
    } else {
      f = Timed(download(500));
      a = Timed(download(0));
    }
    adaptive.push_back(a);
    fixed.push_back(f);
    ratios.push_back(a / f);
  }
  odu_Close(handle);
  std::printf("records               %zu, %d rounds each, medians\n", rows,
              rounds);
  std::printf("adaptive chunks       %7.1f ms\n", Median(adaptive) * 1e3);
  std::printf("fixed 500-record      %7.1f ms\n", Median(fixed) * 1e3);
  std::printf("ratio adaptive/fixed  %7.2f  (median of round ratios %.2f)\n",
              Median(adaptive) / Median(fixed), Median(ratios));
  return 0;
}
