// Many units downloaded at once from one process: one thread per handle,
// each doing odu_GetPHD of the log on its own handle, against the same
// number of threads each doing a plain socket read of the same reply, side
// by side in one run.
//
//   many_units_bench [units] [rounds] [records]
//
// Every unit is an in-process simulated unit on its own loopback port; it
// formats the reply for every request, as a real unit does, and both sides
// pay that alike. A round releases all threads of one side together and
// takes the time until the last one has finished, then the same for the
// other side; which side goes first alternates, after a warm-up of each.
// Prints records per second of each side and the ratio library / plain
// within each round (min / median / max). The formatting is most of the
// work there, so a second pass runs the same against units that replay a
// captured reply and format nothing: what remains is the reading.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
using bench::Seconds;
using bench::Spread;

constexpr char kPassword[] = "secret";

// One thread per unit, each running its unit's job when the team is
// released; the threads stay for every round.
class Team {
 public:
  Team(size_t size, std::function<void(size_t)> job) : job_(std::move(job)) {
    for (size_t i = 0; i < size; ++i)
      threads_.emplace_back([this, i] { Work(i); });
  }
  ~Team() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    go_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Releases every thread at once; the seconds from the release until the
  // last one has finished its job.
  double Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    running_ = threads_.size();
    ++round_;
    const Clock::time_point start = Clock::now();
    go_.notify_all();
    done_.wait(lock, [this] { return running_ == 0; });
    return Seconds(lastEnd_ - start);
  }

 private:
  void Work(size_t i) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        go_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
      }
      job_(i);
      const Clock::time_point end = Clock::now();
      std::lock_guard<std::mutex> lock(mutex_);
      lastEnd_ = std::max(lastEnd_, end);
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::function<void(size_t)> job_;
  std::mutex mutex_;
  std::condition_variable go_, done_;
  uint64_t round_ = 0;
  size_t running_ = 0;
  bool stop_ = false;
  Clock::time_point lastEnd_;
  std::vector<std::thread> threads_;
};

// Each unit holds a listening socket and two connections at both ends,
// and its own event loop's descriptors.
void RaiseOpenFiles(size_t units) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t want = 64 + 16 * static_cast<rlim_t>(units);
  if (limit.rlim_cur >= want) return;
  limit.rlim_cur = std::min(want, limit.rlim_max);
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < want)
    std::fprintf(stderr, "many_units_bench: open files limited to %llu\n",
                 static_cast<unsigned long long>(limit.rlim_cur));
}

struct Figures {
  std::vector<double> libraryRate, plainRate, ratio;
  bool alike = true;
};

// Opens a library handle and a bare console on each port, one after the
// other (the library's opens are not made to race), then runs the rounds.
// `accepting(i)` readies unit i for the next connection.
Figures Measure(const std::vector<uint16_t>& ports, uint32_t records,
                int rounds, const std::function<void(size_t)>& accepting) {
  const size_t units = ports.size();
  std::vector<int32_t> handles;
  std::vector<std::unique_ptr<bench::RawConsole>> raws;
  for (size_t i = 0; i < units; ++i) {
    accepting(i);
    handles.push_back(bench::OpenLibrary(ports[i], kPassword));
    accepting(i);
    raws.push_back(std::make_unique<bench::RawConsole>(ports[i], kPassword));
  }

  const std::string command = "LOG 0, " + std::to_string(records) + "\n";
  std::vector<std::vector<OduPhdRecord>> libraryRecords(
      units, std::vector<OduPhdRecord>(LogRingSize));
  // Filled by the warm-up only, to check the library against.
  std::vector<std::vector<OduPhdRecord>> plainRecords(
      units, std::vector<OduPhdRecord>(LogRingSize));
  bool parsing = true;
  std::atomic<uint32_t> failure{0};
  Figures f;
  {
    Team library(units, [&](size_t i) {
      const uint32_t r =
          odu_GetPHD(handles[i], libraryRecords[i].data(), 0, records);
      if (r != 0) failure = r;
    });
    Team plain(units, [&](size_t i) {
      char buffer[65536];
      raws[i]->Send(command);
      if (parsing) {
        bench::PlainLogParser parser(plainRecords[i].data());
        raws[i]->ReadReply(buffer, sizeof buffer,
                           [&](const char* b, size_t n) { parser.Take(b, n); });
      } else {
        raws[i]->ReadReply(buffer, sizeof buffer, [](const char*, size_t) {});
      }
    });
    const auto checked = [&](Team& team) {
      const double seconds = team.Run();
      if (const uint32_t r = failure.load()) Fail("odu_GetPHD", r);
      return seconds;
    };

    checked(library);
    checked(plain);
    for (size_t i = 0; i < units; ++i)
      f.alike = f.alike &&
                std::memcmp(libraryRecords[i].data(), plainRecords[i].data(),
                            records * sizeof(OduPhdRecord)) == 0;
    plainRecords.clear();
    parsing = false;

    const double total = static_cast<double>(units) * records;
    for (int round = 0; round < rounds; ++round) {
      double libraryWall, plainWall;
      if (round % 2 == 0) {
        libraryWall = checked(library);
        plainWall = checked(plain);
      } else {
        plainWall = checked(plain);
        libraryWall = checked(library);
      }
      f.libraryRate.push_back(total / libraryWall);
      f.plainRate.push_back(total / plainWall);
      f.ratio.push_back(plainWall / libraryWall);
    }
  }
  for (const int32_t h : handles) odu_Close(h);
  return f;
}

void Report(const char* title, const Figures& f) {
  std::printf("%s\n", title);
  std::printf(
      "  records alike              %s (library and plain parse, "
      "every unit)\n",
      f.alike ? "yes" : "NO");
  std::printf("  M records/s (min median max)\n");
  std::printf("  %-28s %s\n", "odu_GetPHD",
              Spread(f.libraryRate, 1e-6).c_str());
  std::printf("  %-28s %s\n", "plain read", Spread(f.plainRate, 1e-6).c_str());
  std::printf("  %-28s %s\n", "ratio library/plain read",
              Spread(f.ratio, 1).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const size_t units =
      argc > 1 ? static_cast<size_t>(std::max(1, std::atoi(argv[1]))) : 100;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const uint32_t records = argc > 3
                               ? static_cast<uint32_t>(std::clamp(
                                     std::atoi(argv[3]), 1, int{LogRingSize}))
                               : LogRingSize;
  RaiseOpenFiles(units);
  const std::string commandLine = "LOG 0, " + std::to_string(records);

  std::string reply;
  Figures simulated;
  {
    std::vector<std::unique_ptr<odusim::Simulator>> fleet;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < units; ++i) {
      odusim::Options options;
      options.password = kPassword;
      options.seed = static_cast<uint32_t>(i + 1);
      fleet.push_back(std::make_unique<odusim::Simulator>(options));
      if (!fleet.back()->Start()) Fail("simulated unit: start");
      ports.push_back(fleet.back()->telnetPort());
    }
    {
      bench::RawConsole raw(ports[0], kPassword);
      raw.Send(commandLine + "\n");
      raw.ReadUntil("ODU> ", &reply);
    }
    simulated = Measure(ports, records, rounds, [](size_t) {});
  }

  Figures replayed;
  {
    std::vector<std::unique_ptr<bench::ReplayUnit>> fleet;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < units; ++i) {
      fleet.push_back(std::make_unique<bench::ReplayUnit>(commandLine, reply));
      ports.push_back(fleet.back()->port());
    }
    replayed = Measure(ports, records, rounds,
                       [&](size_t i) { fleet[i]->AcceptOne(); });
  }

  std::printf("units               %zu, one thread per handle\n", units);
  std::printf("records             %u per unit per download\n", records);
  std::printf("reply bytes         %zu\n", reply.size());
  std::printf("rounds              %d each, first side alternating\n", rounds);
  Report("simulated units (each formats every reply)", simulated);
  Report("replay units (captured bytes, reading only)", replayed);
  std::printf(
      "library/plain read throughput (median) %.2f (0.8 or more); "
      "replay units %.2f\n",
      Median(simulated.ratio), Median(replayed.ratio));
  return simulated.alike && replayed.alike ? 0 : 1;
}
