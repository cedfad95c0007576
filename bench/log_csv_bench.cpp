// `odu log --csv` of the whole log ring: the library's download of the
// records from the simulated unit on loopback, against the tool's writing of
// the same records as CSV rows, raw codes and engineering values, in the
// same run. The rows are written to a stream that keeps nothing, so what is
// measured is the tool's formatting and its stream calls.
//
//   log_csv_bench [rounds]
//
// Each round runs every side once, in an order that turns with the round,
// after a warm-up. Prints the calling thread's CPU time of each (min /
// median / max, ms) and the ratio of each writer to the download within
// every round. "cells" is the general row path (a string per cell, then the
// CSV quoting writer), which the log's CSV no longer takes.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "format.h"
#include "loopback.h"
#include "records.h"
#include "rv4410.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Fail;
using bench::Spread;
using bench::ThreadCpuSeconds;

constexpr char kPassword[] = "secret";

// Counts what it is given and keeps none of it.
class CountingBuffer : public std::streambuf {
 public:
  size_t count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++count;
    return traits_type::not_eof(c);
  }
};

double CpuOf(const std::function<void()>& work) {
  const double start = ThreadCpuSeconds();
  work();
  return ThreadCpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

  odusim::Options options;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;
  const int32_t handle = bench::OpenLibrary(unit.telnetPort(), kPassword);
  OduSensor sensors[6];
  if (uint32_t r = odu_GetSensor(handle, sensors)) Fail("odu_GetSensor", r);

  std::vector<OduPhdRecord> ring(LogRingSize);
  std::vector<OduApdRecord> converted(LogRingSize);
  std::vector<odu::LogRow> rows(LogRingSize);
  const auto download = [&] {
    if (uint32_t r = odu_GetPHD(handle, ring.data(), 0, LogRingSize))
      Fail("odu_GetPHD", r);
  };
  CountingBuffer sink;
  std::ostream out(&sink);
  const auto writer = [&](bool engineering) {
    return [&, engineering] {
      odu::WriteLogRows(out, odu::Format::kCsv, rows, engineering, true, false);
    };
  };
  const auto cells = [&](bool engineering) {
    return [&, engineering] {
      odu::WriteCsvRow(out, odu::LogHeader(engineering));
      for (const odu::LogRow& row : rows)
        odu::WriteCsvRow(out, odu::LogCells(row, engineering));
    };
  };
  struct Side {
    const char* name;
    std::function<void()> work;
    std::vector<double> cpu;
    std::vector<double> ratio;
  };
  std::vector<Side> sides = {{"odu_GetPHD", download, {}, {}},
                             {"csv rows, raw", writer(false), {}, {}},
                             {"csv rows, values", writer(true), {}, {}},
                             {"cells, raw", cells(false), {}, {}},
                             {"cells, values", cells(true), {}, {}}};

  download();
  if (uint32_t r =
          odu_PHDtoAPD(ring.data(), converted.data(), 0, LogRingSize, sensors))
    Fail("odu_PHDtoAPD", r);
  for (uint32_t i = 0; i < LogRingSize; ++i)
    rows[i] = {i, ring[i], converted[i]};
  for (Side& s : sides) s.work();  // warm-up

  for (int round = 0; round < rounds; ++round) {
    std::vector<double> cpu(sides.size());
    for (size_t k = 0; k < sides.size(); ++k) {
      const size_t i = (k + static_cast<size_t>(round)) % sides.size();
      cpu[i] = CpuOf(sides[i].work);
    }
    for (size_t i = 0; i < sides.size(); ++i) {
      sides[i].cpu.push_back(cpu[i]);
      sides[i].ratio.push_back(cpu[i] / cpu[0]);
    }
  }
  odu_Close(handle);

  std::printf(
      "%u records, %d rounds; CPU ms (min median max), "
      "ratio to odu_GetPHD (min median max)\n",
      LogRingSize, rounds);
  for (const Side& s : sides)
    std::printf("%-18s %s   %s\n", s.name, Spread(s.cpu, 1e3).c_str(),
                Spread(s.ratio, 1).c_str());
  return 0;
}
