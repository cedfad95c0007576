// `odu collect`: one visit to a fleet of simulated units on loopback, into
// SQLite and into PostgreSQL, against the download alone (the same
// connections and reads through the library, as many at a time as the
// collector's jobs (8), nothing stored).
//
//   collect_bench [units] [records per unit] [rounds] [jobs]
//
// Prints records per second of each and the ratio to the download alone,
// the median over the rounds, measured side by side in one run.
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collect/postgres_server.h"
#include "rv4410.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

// One password is shared by both sides of the benchmark. main gives it to each simulated unit and
// writes it to the file that units.toml points to for the collector, while Download passes it to
// odu_Open directly.
constexpr char kPassword[] = "secret";
constexpr int kJobs = 8;

// Guards the process-wide ODU_TELNET_PORT variable, which the download threads share.
std::mutex openMutex;

// What one visit reads: status, the whole ring in chunks of 500 as the
// collector asks for it, the calibration.
bool Download(uint16_t port) {
  int32_t h = 0;
  uint32_t r;
  {
    // The lock covers both setting the port and opening the connection. Without it, another thread
    // could change the variable in between and this open could reach the wrong unit. The reads
    // that follow run in parallel.
    std::lock_guard<std::mutex> lock(openMutex);
    ::setenv("ODU_TELNET_PORT", std::to_string(port).c_str(), 1);
    r = odu_Open(&h, ODU_CONNECTION_NETWORK, "127.0.0.1", kPassword);
  }
  if (r != 0) return false;
  OduStatus s{};
  std::vector<OduPhdRecord> ring(LogRingSize);
  OduSensor sensors[6];
  bool ok = odu_GetStatus(h, &s) == 0;
  // Starts at the tail and wraps each start index around the ring. With a ring of 15000, tail
  // 14800 and count 1200, the reads start at 14800, 300 and 800 and take 500, 500 and 200 records.
  // Each chunk overwrites the last, since nothing is kept. A failed read ends the loop, and the
  // handle is still closed below.
  for (uint32_t done = 0; ok && done < static_cast<uint32_t>(s.count);
       done += 500)
    ok = odu_GetPHD(h, ring.data(), (s.tail + done) % LogRingSize,
                    std::min<uint32_t>(500, s.count - done)) == 0;
  ok = ok && odu_GetSensor(h, sensors) == 0;
  odu_Close(h);
  return ok;
}

// The workers draw port indices from one atomic counter, so each unit is downloaded once however
// the threads interleave. With 100 ports and 8 jobs, indices 0 to 99 are downloaded and 100 to 107
// each end one thread. A failure is only reported; the time is still returned.
double DownloadAlone(const std::vector<uint16_t>& ports, int jobs) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const Clock::time_point begin = Clock::now();
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j)
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < ports.size();)
        if (!Download(ports[i])) failed = true;
    });
  for (std::thread& t : threads) t.join();
  if (failed) std::fprintf(stderr, "a download failed\n");
  return Seconds(Clock::now() - begin);
}

// Runs the collector as a separate process, so the time includes starting the shell and the
// program.
double Collect(const std::string& units, const std::string& db, int jobs) {
  const std::string command = std::string("'") + ODU_BINARY +
                              "' collect --jobs " + std::to_string(jobs) +
                              " --config '" + units + "' --db '" + db +
                              "' 2>/dev/null";
  const Clock::time_point begin = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = Seconds(Clock::now() - begin);
  // This is the raw wait status, so on Linux an exit code of 1 prints as 256.
  if (status != 0) std::fprintf(stderr, "odu collect failed: %d\n", status);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const uint32_t records =
      argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1500;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const int jobs = argc > 4 ? std::max(1, std::atoi(argv[4])) : kJobs;

  char folder[] = "/tmp/odu-collect-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string dir = folder;
  // The temporary stream closes at the end of the statement, so the file is complete before any
  // collector reads it.
  std::ofstream(dir + "/password") << kPassword << '\n';

  std::vector<std::unique_ptr<odusim::Simulator>> fleet;
  std::vector<uint16_t> ports;
  std::string units;
  for (int i = 0; i < count; ++i) {
    odusim::Options o;
    o.password = kPassword;
    o.seed = static_cast<uint32_t>(i + 1);
    o.records = std::min<uint32_t>(records, LogRingSize);
    fleet.push_back(std::make_unique<odusim::Simulator>(o));
    if (!fleet.back()->Start()) return 1;
    ports.push_back(fleet.back()->telnetPort());
    units += "[units.u" + std::to_string(i) +
             "]\nhost = \"127.0.0.1:" + std::to_string(ports.back()) +
             "\"\npassword_file = \"" + dir + "/password\"\n";
  }
  std::ofstream(dir + "/units.toml") << units;
  const double total =
      static_cast<double>(count) * std::min<uint32_t>(records, LogRingSize);

  std::vector<double> alone, sqlite, postgres;
  bool havePostgres = true;
  for (int round = 0; round < rounds; ++round) {
    alone.push_back(DownloadAlone(ports, jobs));
    // A new file each round, so every collection starts with an empty database.
    const std::string file = dir + "/round" + std::to_string(round) + ".sqlite";
    sqlite.push_back(Collect(dir + "/units.toml", "sqlite:" + file, jobs));
    if (havePostgres) {
      // Started before Collect takes its first clock reading, so server startup is not timed.
      odu::testing::PostgresServer server;
      if (!server.ok()) {
        std::fprintf(stderr, "PostgreSQL skipped: %s\n", server.why().c_str());
        havePostgres = false;
      } else {
        postgres.push_back(Collect(dir + "/units.toml", server.Url(), jobs));
      }
    }
  }
  std::printf("%d units, %.0f records, one visit, median of %d rounds\n", count,
              total, rounds);
  // For example, 150000 records in a median 0.5 s is 300000 records/s; a collection taking 1.0 s
  // then prints a ratio of 0.50.
  const double base = total / Median(alone);
  std::printf("download alone      %10.0f records/s\n", base);
  const double s = total / Median(sqlite);
  std::printf("collect, SQLite     %10.0f records/s  (%.2f of the download)\n",
              s, s / base);
  if (!postgres.empty()) {
    const double p = total / Median(postgres);
    std::printf(
        "collect, PostgreSQL %10.0f records/s  (%.2f of the download)\n", p,
        p / base);
  }
  fleet.clear();
  (void)std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
