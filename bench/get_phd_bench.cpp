// odu_GetPHD of the whole log ring from the simulated unit on loopback,
// against two bare clients in the same run: a plain socket read of the very
// same reply bytes, and a plain C read-and-parse of them into the same
// records.
//
//   get_phd_bench [rounds]
//
// Each round runs the three once, in an order that turns with the round,
// after a warm-up (from the replay unit, ten downloads in a row per
// measurement). Prints the calling thread's CPU time and the wall time per
// download of each (min / median / max) and the ratios of the library to each
// bare client within every round. The simulated unit formats the whole reply
// for every request, which all sides pay; a second pass serves the captured
// reply bytes from a replay unit that formats nothing, so that what remains
// is the reading itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "loopback.h"
#include "plain_log_parser.h"
#include "raw_console.h"
#include "replay_unit.h"
#include "rv4410.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Fail;
using bench::Median;
using bench::OpenLibrary;
using bench::PlainLogParser;
using bench::RawConsole;
using bench::ReplayUnit;
using bench::Seconds;
using bench::Spread;
using bench::ThreadCpuSeconds;

constexpr char kPassword[] = "secret";
// Downloads per measurement from the replay unit, which answers in well
// under a millisecond.
constexpr int kReplayRepeat = 10;
constexpr char kCommand[] = "LOG 0, 15000\n";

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
// Each measurement takes `repeat` downloads in a row (times are per
// download): a fraction of a millisecond is within the machine's jitter.
Timings Alternate(int rounds, int repeat,
                  const std::function<void()> (&run)[kSides]) {
  for (const auto& f : run) f();
  Timings t;
  for (int i = 0; i < rounds; ++i) {
    double cpu[kSides], wall[kSides];
    for (int k = 0; k < kSides; ++k) {
      const int s = (i + k) % kSides;
      const double c0 = ThreadCpuSeconds();
      const Clock::time_point t0 = Clock::now();
      for (int n = 0; n < repeat; ++n) run[s]();
      wall[s] = Seconds(Clock::now() - t0) / repeat;
      cpu[s] = (ThreadCpuSeconds() - c0) / repeat;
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
Timings Measure(int rounds, int repeat, int32_t handle, RawConsole& raw,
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
  return Alternate(rounds, repeat, run);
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
    const int32_t handle = OpenLibrary(unit.telnetPort(), kPassword);
    RawConsole raw(unit.telnetPort(), kPassword);
    raw.Send(kCommand);
    raw.ReadUntil("ODU> ", &reply);
    simulated = Measure(rounds, 1, handle, raw, libraryRecords, plainRecords);
    odu_Close(handle);
  }
  const bool sameSimulated = SameRecords(libraryRecords, plainRecords);

  Timings replayed;
  {
    ReplayUnit replay("LOG 0, 15000", reply);
    replay.AcceptOne();
    const int32_t handle = OpenLibrary(replay.port(), kPassword);
    replay.AcceptOne();
    RawConsole raw(replay.port(), kPassword);
    replayed = Measure(rounds, kReplayRepeat, handle, raw, libraryRecords,
                       plainRecords);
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
