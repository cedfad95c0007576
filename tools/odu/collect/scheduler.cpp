#include "scheduler.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "failure.h"

namespace odu::collect {

namespace {

constexpr int64_t kHourMs = 3600 * 1000;

constexpr int kPollMs = 100;

// After a stop signal the visits in flight have this long to end and store
// their batches; then they are abandoned and the process ends, within the
// 10 s a service manager is promised. A batch being stored by then is
// given a last moment: its transaction either commits or is dropped with
// the connection, never half-stored.
constexpr int64_t kStopGraceMs = 8000;
constexpr auto kLastSaveWait = std::chrono::milliseconds(1000);

std::mutex logMutex;

// One line per visit on stderr: the journal keeps it as it is.
void LogVisit(const Visit& v, size_t stored, const std::string& saveError) {
  std::string line = v.unit + ": ";
  if (!saveError.empty()) {
    line += "not stored: " + saveError;
  } else if (v.result != 0) {
    line += "failed: " + v.message;
  } else {
    line += "ok, " + std::to_string(stored) + " new records (" +
            std::to_string(v.rows.size()) + " read";
    if (v.rows.size() < v.span.count)
      line += " of " + std::to_string(v.span.count) + " asked";
    if (!v.rows.empty()) line += " from slot " + std::to_string(v.span.start);
    line += ")";
    if (v.lost)
      line += ", the ring no longer held the last stored record: read it all";
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, ", %.2f s",
                static_cast<double>(v.endedMs - v.startedMs) / 1000.0);
  line += seconds;
  std::lock_guard<std::mutex> lock(logMutex);
  std::cerr << line << std::endl;
}

// SIGUSR1: the last worker of a round wakes the waiting thread with it.
constexpr int kRoundDone = SIGUSR1;

sigset_t WaitedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, kRoundDone);
  return set;
}

// The signal that arrived within `ms`; 0 for none.
int AwaitSignal(int64_t ms) {
  const sigset_t set = WaitedSignals();
  timespec wait{static_cast<time_t>(ms / 1000),
                static_cast<long>(ms % 1000) * 1000000L};
  const int received = sigtimedwait(&set, nullptr, &wait);
  return received > 0 ? received : 0;
}

bool IsStop(int signal) { return signal == SIGTERM || signal == SIGINT; }

struct Round {
  const std::vector<UnitConfig>& units;
  const ScheduleOptions& options;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> failed{false};
  // Shared by each store of a batch; held alone to abandon the round.
  std::shared_timed_mutex saving{};
  bool abandoned = false;
};

// A worker's database connection is made again after any failure of it:
// a server restarted under a running service costs the visits in flight,
// not the service.
void Worker(Round& round, std::unique_ptr<Store>& store) {
  for (;;) {
    if (round.stop) return;
    const size_t i = round.next++;
    if (i >= round.units.size()) return;
    const UnitConfig& unit = round.units[i];
    try {
      if (!store) store = OpenStore(round.options.dbUrl);
      if (!store->Claim(unit.name)) continue;  // another collector visits it
      struct Release {
        std::unique_ptr<Store>& s;
        const std::string& name;
        ~Release() {
          try {
            if (s) s->Release(name);
          } catch (...) {
            // The claim ends with the connection.
          }
        }
      } release{store, unit.name};
      if (round.options.everyMs &&
          !Due(store->History(unit.name), NowMs(), *round.options.everyMs))
        continue;
      const Visit v = VisitUnit(unit, *store, round.options.visit);
      std::shared_lock<std::shared_timed_mutex> saving(round.saving);
      if (round.abandoned) return;
      size_t stored = 0;
      std::string saveError;
      try {
        stored = store->Save(v);
      } catch (const std::exception& e) {
        saveError = e.what();
        store.reset();
      }
      if (v.result != 0 || !saveError.empty()) round.failed = true;
      LogVisit(v, stored, saveError);
    } catch (const std::exception& e) {
      store.reset();
      round.failed = true;
      std::lock_guard<std::mutex> lock(logMutex);
      std::cerr << unit.name << ": not visited: " << e.what() << std::endl;
    }
  }
}

// Ends the process with the visits still in flight: their threads may be
// inside the library, waiting on a unit, and cannot be joined in time.
[[noreturn]] void Abandon(Round& round, int inFlight, int status) {
  std::unique_lock<std::shared_timed_mutex> saving(round.saving,
                                                   std::defer_lock);
  const bool quiet = saving.try_lock_for(kLastSaveWait);
  round.abandoned = true;
  {
    std::lock_guard<std::mutex> lock(logMutex);
    std::cerr << "collect: stopped; " << inFlight
              << (inFlight == 1 ? " visit" : " visits")
              << " still in flight abandoned, "
              << (quiet ? "nothing of them stored"
                        : "a batch being stored dropped unless it committed")
              << std::endl;
  }
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int64_t BackoffMs(int failures, int64_t periodMs) {
  const int64_t cap = std::max(periodMs, kHourMs);
  int64_t wait = periodMs;
  for (int i = 1; i < failures && wait < cap; ++i) wait *= 2;
  return std::min(wait, cap);
}

bool Due(const UnitHistory& history, int64_t nowMs, int64_t periodMs) {
  if (!history.lastStartedMs) return true;
  // Half a period of slack: a round that reaches a unit a little earlier
  // than the last one did still visits it.
  const int64_t slack = periodMs / 2;
  if (history.failuresInARow > 0)
    return nowMs >= history.lastFailureMs +
                        BackoffMs(history.failuresInARow, periodMs) - slack;
  return nowMs >= *history.lastStartedMs + periodMs - slack;
}

std::optional<int64_t> ParseDurationMs(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t digits = 0;
  while (digits < text.size() &&
         std::isdigit(static_cast<unsigned char>(text[digits])))
    ++digits;
  if (digits == 0 || digits > 9) return std::nullopt;
  const int64_t n = std::stoll(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  int64_t scale = 0;
  if (unit.empty() || unit == "s") scale = 1000;
  if (unit == "m") scale = 60 * 1000;
  if (unit == "h") scale = kHourMs;
  if (unit == "d") scale = 24 * kHourMs;
  if (scale == 0 || n == 0) return std::nullopt;
  return n * scale;
}

int RunSchedule(const std::vector<UnitConfig>& units,
                const ScheduleOptions& options) {
  // Stop signals are taken only by the waiting loop below: every thread
  // started from here inherits the mask, so no call into the library is
  // ever interrupted by one.
  const sigset_t set = WaitedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  const pthread_t waiter = pthread_self();
  PrepareConnectionSettings();

  const int jobs =
      std::max(1, std::min<int>(options.jobs, static_cast<int>(units.size())));
  std::vector<std::unique_ptr<Store>> stores;
  stores.push_back(OpenStore(options.dbUrl));
  stores.front()->Migrate();
  for (int i = 1; i < jobs; ++i) stores.push_back(OpenStore(options.dbUrl));

  bool stopped = false;
  bool failed = false;
  int64_t roundStart = NowMs();
  for (;;) {
    Round round{units, options};
    std::vector<std::thread> threads;
    std::atomic<int> running{jobs};
    for (int i = 0; i < jobs; ++i)
      threads.emplace_back([&, i] {
        Worker(round, stores[static_cast<size_t>(i)]);
        if (--running == 0) pthread_kill(waiter, kRoundDone);
      });
    // The bound only guards against a wake-up lost to a signal that was
    // already pending; the round's end normally wakes this at once.
    int64_t abandonAt = 0;
    while (running > 0) {
      if (IsStop(AwaitSignal(kPollMs)) && !stopped) {
        stopped = true;
        round.stop = true;
        abandonAt = NowMs() + kStopGraceMs;
      }
      if (stopped && running > 0 && NowMs() >= abandonAt)
        Abandon(round, running, options.everyMs ? 0 : kExitFailure);
    }
    for (std::thread& t : threads) t.join();
    failed = failed || round.failed;
    if (!options.everyMs || stopped) break;
    roundStart += *options.everyMs;
    // A round longer than the period: the next starts at once, and the
    // schedule moves on from there rather than catching up.
    if (roundStart < NowMs()) roundStart = NowMs();
    while (!stopped && NowMs() < roundStart) {
      const int64_t left = roundStart - NowMs();
      stopped = IsStop(AwaitSignal(std::min<int64_t>(left, 1000)));
    }
    if (stopped) break;
  }
  if (stopped) {
    std::lock_guard<std::mutex> lock(logMutex);
    std::cerr << "collect: stopped" << std::endl;
  }
  return options.everyMs ? 0 : (failed ? kExitFailure : 0);
}

}  // namespace odu::collect
