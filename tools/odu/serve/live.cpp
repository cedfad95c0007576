/*
 * Runs a background thread for each polled unit that keeps a connection open and measures, while
 * callers read the newest result as JSON. Poll notes the time of asking, starts the thread if none
 * runs and returns what the session holds at that moment, without waiting for the unit. Run
 * connects, measures and retries after failures until Idle finds that nobody has asked for a while
 * or that the object is being destroyed. Both sides meet in Session under mutex_, which Run
 * releases while it talks to the unit.
 */
#include "live.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "collect/visit.h"
#include "failure.h"
#include "input_files.h"
#include "measure_loop.h"
#include "rv4410_results.h"

namespace odu::serve {

using Clock = std::chrono::steady_clock;

// Run reads unit without mutex_, which works because Poll sets it before the thread starts and
// leaves it alone while the thread runs.
struct LiveSessions::Session {
  const UnitConfig* unit = nullptr;
  std::thread thread;
  bool running = false;  // the thread has not yet ended
  Clock::time_point lastPoll;
  std::string state = "connecting";  // "measuring", "failing"
  std::optional<Json> measurement;
  int64_t measuredAt = 0;  // host clock, s since 1970
  uint64_t sequence = 0;   // measurements so far, for "is it new"
  std::optional<uint32_t> failure;
  std::string message;
  int64_t retryAt = 0;  // host clock, s since 1970
};

namespace {

int64_t HostNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The first line of the password file, else ODU_PASSWORD; nothing, with
// *why set, when neither gives one.
std::optional<std::string> Password(const UnitConfig& unit, std::string* why) {
  if (unit.passwordFile.empty()) {
    const char* env = std::getenv("ODU_PASSWORD");
    *why = "no password file for the unit";
    if (!env) return std::nullopt;
    return std::string(env);
  }
  try {
    return ReadPasswordFile(unit.passwordFile);
  } catch (const UsageError& e) {
    *why = e.what();
    return std::nullopt;
  }
}

}  // namespace

LiveSessions::LiveSessions(std::vector<UnitConfig> units, LiveSettings settings)
    : units_(std::move(units)), settings_(settings) {}

LiveSessions::~LiveSessions() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without mutex_: a running thread has to take it once more to see stopping_ and end, so
  // holding it here would deadlock.
  for (auto& [name, s] : sessions_)
    if (s->thread.joinable()) s->thread.join();
}

bool LiveSessions::Has(const std::string& unit) const {
  return std::any_of(units_.begin(), units_.end(),
                     [&](const UnitConfig& u) { return u.name == unit; });
}

bool LiveSessions::Idle(const Session& s) const {
  return stopping_ || Clock::now() - s.lastPoll > settings_.linger;
}

std::optional<Json> LiveSessions::Poll(const std::string& unit) {
  auto config =
      std::find_if(units_.begin(), units_.end(),
                   [&](const UnitConfig& u) { return u.name == unit; });
  if (config == units_.end()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<Session>& s = sessions_[unit];
  if (!s) s = std::make_unique<Session>();
  s->lastPoll = Clock::now();
  // Run clears running under mutex_ as its last step, so the join waits only for the thread to
  // exit. It must come before the reset, as assigning over a joinable std::thread terminates the
  // program.
  if (!s->running && !stopping_) {
    // The last session of this unit has ended (or there was none).
    if (s->thread.joinable()) s->thread.join();
    *s = Session();
    s->unit = &*config;
    s->lastPoll = Clock::now();
    s->running = true;
    Session* session = s.get();
    s->thread = std::thread([this, session] { Run(*session); });
  }
  Json j = {
      {"unit", unit},
      {"state", s->state},
      {"everyS", settings_.period.count() / 1000.0},
      {"sequence", s->sequence},
      {"measurement", s->measurement ? *s->measurement : Json(nullptr)},
      {"measuredAt", s->measurement ? Json(s->measuredAt) : Json(nullptr)}};
  if (s->failure) {
    const char* name = odu_ResultName(*s->failure);
    j["error"] = {{"result", *s->failure},
                  {"resultName", name ? name : "unknown"},
                  {"message", s->message},
                  {"retryAt", s->retryAt}};
  } else {
    j["error"] = nullptr;
  }
  return j;
}

void LiveSessions::Run(Session& s) {
  auto retry = settings_.firstRetry;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!Idle(s)) {
    lock.unlock();
    uint32_t code = 0;
    std::string message;
    try {
      std::string why;
      // Read anew at each attempt, so a corrected password file works at the next retry.
      const std::optional<std::string> password = Password(*s.unit, &why);
      if (!password) throw LibraryFailure{ODU_ERROR_FILE_NOT_FOUND, why};
      collect::UnitConnection connection;
      Check(connection.Open(*s.unit, *password), "connecting");
      MeasureLoop loop;
      loop.period = settings_.period;
      loop.stop = [&] {
        std::lock_guard<std::mutex> g(mutex_);
        return Idle(s);
      };
      loop.measured = [&](const LogRow& row, uint32_t) {
        std::lock_guard<std::mutex> g(mutex_);
        s.measurement = MeasurementJson(row, true);
        s.measuredAt = HostNow();
        ++s.sequence;
        s.state = "measuring";
        s.failure.reset();
        s.message.clear();
        retry = settings_.firstRetry;
      };
      MeasureEvery(connection.handle(), loop);
      connection.Close();
    } catch (const LibraryFailure& f) {
      code = f.code;
      message = f.doing;
    } catch (const std::exception& e) {
      code = ODU_ERROR_INVALID_DATA;
      message = e.what();
    }
    lock.lock();
    // A Poll that came in after the stop makes Idle false again, and the loop then connects once
    // more.
    if (code == 0) continue;  // idle: the loop ends
    // The last measurement is kept, so Poll gives it beside the error until a new one arrives.
    s.state = "failing";
    s.failure = code;
    s.message = message;
    s.retryAt = HostNow() +
                std::chrono::duration_cast<std::chrono::seconds>(retry).count();
    // Ends early when everyone has left.
    const Clock::time_point until = Clock::now() + retry;
    // Only the destructor notifies; a linger running out does not, hence the 200 ms steps. Waiting
    // releases mutex_, so Poll still gets through.
    while (!Idle(s) && Clock::now() < until)
      wake_.wait_for(lock, std::chrono::milliseconds(200));
    // With the default settings the waits are 2, 4, 8, 16, 32 and then 60 s, as 64 is cut to the
    // limit; a measurement starts them over.
    retry = std::min(retry * 2, settings_.lastRetry);
  }
  s.running = false;
}

}  // namespace odu::serve
