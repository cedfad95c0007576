// `odu collect` against a fleet of simulated units, into SQLite and into a
// PostgreSQL server of the test's own: each visit stores exactly what each
// unit logged, through faults, a wrapped ring, a reset unit and a collector
// killed at any point.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "collect/database.h"
#include "collect/fleet.h"
#include "collect/postgres_server.h"
#include "rv4410.h"

// The tests build a fleet of simulated units, let the odu binary collect from it and compare the
// database with the records read straight from the units' rings. The Collect fixture takes the
// kind of database as its parameter, and Database and Copy hide the difference from the tests. Run
// waits for a collector to end; Background is for those that are killed, stopped by a signal or
// run side by side. Expected rows are gathered in a set while the units still hold them, and
// stored rows come back as a multiset, so that a record stored twice shows in the count.
extern char** environ;

namespace odu::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Records a unit's ring holds. A unit that starts with kRing - 5 = 14995 and logs 10 more fills
// slots 14995 to 14999 and goes on in slots 0 to 4.
constexpr uint32_t kRing = 15000;

// odu started in the background, its stderr in a file.
class Background {
 public:
  // The child inherits this process's environment as it stands, without the changes RunOdu makes;
  // in the Collect tests SetUp has taken ODU_PASSWORD out of it. The stderr file is truncated, so
  // a path used again in a later round starts empty.
  Background(const std::vector<std::string>& args, const std::string& errPath)
      : errPath_(errPath) {
    std::vector<std::string> all = {ODU_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once `all` is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // In a session of its own the child has no controlling terminal, so it cannot ask there for a
    // password.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(),
                    environ) != 0)
      pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  // A failed ASSERT leaves the test early; the child is then killed and reaped here and does not
  // run on into the next test. After a Wait pid_ is -1 and there is nothing left to do.
  ~Background() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // The exit status; -1 when killed or still running after the bound.
  int Wait(int boundMs = 60000) {
    int status = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(boundMs);
    while (pid_ > 0) {
      // WNOHANG returns at once while the child runs, which lets the loop check its deadline every
      // 5 ms.
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        // Once reaped, the number may be given to another process, so it is forgotten here and the
        // destructor cannot kill a stranger.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // A child past its bound is killed and reaped, so that a hang becomes a failed expectation.
      if (Clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached when the child was not started or was already waited for: a second Wait does not
    // give the first one's status again.
    return -1;
  }
  // Reads the file anew on each call, so a test can poll it while the child is still writing.
  std::string err() const { return ReadFile(errPath_); }

 private:
  std::string errPath_;
  pid_t pid_ = -1;
};

class Collect : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The units' passwords come from their files only.
    ::unsetenv("ODU_PASSWORD");
    if (Postgres()) {
      server_ = std::make_unique<PostgresServer>();
      if (!server_->ok()) {
        // A machine without PostgreSQL skips these tests, while a server that is there but does
        // not start fails them. Both macros return from SetUp, and the test body is then not run.
        if (server_->why().rfind("no PostgreSQL", 0) == 0)
          GTEST_SKIP() << server_->why();
        FAIL() << server_->why();
      }
    }
    db_ = Database("collect");
  }

  bool Postgres() const { return std::string(GetParam()) == "postgres"; }

  // A database of its own for each name: a file, or one on the server.
  std::string Database(const std::string& name) {
    // For SQLite this only makes up the path; no file is created here.
    if (!Postgres()) return "sqlite:" + dir_ / (name + ".sqlite");
    // The name goes in unquoted and PostgreSQL folds it to lower case, so it has to be a plain
    // lower-case word to match the URL. A name can be used once on a server, as CREATE DATABASE
    // refuses one that exists.
    Connect(server_->Url())->Execute("CREATE DATABASE " + name, {});
    return server_->Url(name);
  }

  // A second database holding what the first holds now.
  std::string Copy(const std::string& from, const std::string& name) {
    if (!Postgres()) {
      const std::string to = dir_ / (name + ".sqlite");
      // Drops the 7 characters of "sqlite:" to get the path. The copy is of the plain file, so no
      // collector may be writing to it, and copy_file throws if the target exists.
      std::filesystem::copy_file(from.substr(7), to);
      return "sqlite:" + to;
    }
    // The database's name is what follows the last slash of its URL.
    const std::string source = from.substr(from.rfind('/') + 1);
    // PostgreSQL refuses to copy a template that others are connected to, so this connects through
    // the server's own URL and has to run after the collectors on the source have ended.
    Connect(server_->Url())
        ->Execute("CREATE DATABASE " + name + " TEMPLATE " + source, {});
    return server_->Url(name);
  }

  OduRun Run(const std::string& units, const std::string& db,
             std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"collect", "--config", units, "--db", db};
    args.insert(args.end(), more.begin(), more.end());
    // The empty value removes ODU_PASSWORD from the child's environment, so a wrong or unreadable
    // password file cannot be made up for by the variable.
    return RunOdu(args, {{"ODU_PASSWORD", ""}});
  }

  TempDir dir_;
  std::unique_ptr<PostgresServer> server_;
  std::string db_;
};

struct FaultCase {
  const char* name;
  // Done to unit 0 before the second visit; undone before the third.
  std::function<void(Fleet&)> apply, undo;
  // 0 stands for a visit that succeeds; any other value also means that the whole run exits with
  // 1.
  uint32_t code;  // unit 0's result at the second visit
};

TEST_P(Collect, EachVisitStoresExactlyWhatEachUnitHoldsThroughFaults) {
  // Makes a step that restarts unit 0 with a single fault set, the one `change` fills in; the
  // other faults keep their defaults.
  const auto restartWith = [](auto change) {
    return [change](Fleet& f) {
      odusim::Faults faults;
      change(faults);
      f.Restart(0, faults);
    };
  };
  const auto healthy = [](Fleet& f) { f.Restart(0, {}); };
  const FaultCase cases[] = {
      {"silent", restartWith([](auto& x) { x.silenceAfterBytes = 1; }), healthy,
       ODU_ERROR_TIMEOUT},
      {"wrong password",
       [](Fleet& f) { WriteFile(f[0].passwordFile, "wrong\n"); },
       [](Fleet& f) { WriteFile(f[0].passwordFile, kPassword); },
       ODU_ERROR_INVALID_PASSWORD},
      // Refused at once, not waited on for a writer.
      {"password file a pipe",
       [](Fleet& f) {
         ::unlink(f[0].passwordFile.c_str());
         ::mkfifo(f[0].passwordFile.c_str(), 0600);
       },
       [](Fleet& f) {
         ::unlink(f[0].passwordFile.c_str());
         // The pipe has to be unlinked before this, because opening it for writing would wait for
         // a reader.
         WriteFile(f[0].passwordFile, kPassword);
       },
       ODU_ERROR_FILE_NOT_FOUND},
      {"cut mid-download",
       [](Fleet& f) {
         // With the 10 records each unit logs before `apply`, 310 are new when the connection
         // closes after 4000 bytes. What arrived before the cut must not be stored, as the
         // expected set does not grow for a failed visit.
         f.Logs(0, 300);
         odusim::Faults cut;
         cut.closeAfterBytes = 4000;
         f.Restart(0, cut);
       },
       healthy, ODU_ERROR_GRACEFUL_DISCONNECT},
      {"ring wrapped between visits", [](Fleet& f) { f.Logs(0, kRing + 40); },
       [](Fleet&) {}, 0},
      {"unit reset between visits",
       [](Fleet& f) {
         // This runs after the 10 common records were logged, so no visit sees those: the 200 of
         // the first visit and the 4 new ones make 204 expected rows.
         f.EmptyLog(0);
         f.Logs(0, 4);
       },
       [](Fleet&) {}, 0},
  };
  int n = 0;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir unitsDir;
    // Unit 1's ring fills across its end between the visits.
    Fleet fleet(unitsDir, {200, kRing - 5, 90});
    const std::string units = fleet.WriteUnitsFile();
    // Each case starts with an empty database; the number is used because the case names hold
    // spaces, which a database name here cannot.
    const std::string db = Database("faults" + std::to_string(n++));
    std::set<std::string> expected;
    // Adds to the rows expected so far, since what was stored has to stay after the ring has
    // dropped it. In the wrapped case unit 0 logs 10 + 15040 = 15050 records between visits and
    // holds the last 15000; with the 200 of the first visit that makes 15200 rows.
    const auto holds = [&](size_t i) {
      for (const std::string& row : fleet.Ring(i)) expected.insert(row);
    };
    // The set comparison finds missing and foreign rows, the count finds a row stored twice, which
    // the set would swallow.
    const auto stored = [&] {
      const std::multiset<std::string> rows = StoredRecords(db);
      return std::set<std::string>(rows.begin(), rows.end()) == expected &&
             rows.size() == expected.size();
    };

    OduRun first = Run(units, db);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    for (size_t i = 0; i < fleet.size(); ++i) holds(i);
    EXPECT_TRUE(stored());

    // Logged before the fault is applied, so there is something new to miss in the failing cases
    // and something to lose in the reset one.
    for (size_t i = 0; i < fleet.size(); ++i) fleet.Logs(i, 10);
    c.apply(fleet);
    OduRun second = Run(units, db);
    // One failing unit is enough for exit code 1, even though the other units' records are stored
    // by the same run.
    EXPECT_EQ(second.exitCode, c.code ? 1 : 0) << second.err;
    if (c.code != 0) {
      EXPECT_NE(second.err.find("unit0: failed: " + std::to_string(c.code)),
                std::string::npos)
          << second.err;
    } else {
      holds(0);
    }
    // Unit 1 now holds 15000 of its 15005 records. The 5 overwritten ones are already expected
    // from the first visit, so all 15005 must be in the database.
    holds(1);
    holds(2);
    EXPECT_TRUE(stored());
    // A failed visit leaves a row as well, with the error code as its result.
    EXPECT_EQ(Rows(db,
                   "SELECT result FROM visits WHERE unit = 'unit0' ORDER BY "
                   "id DESC LIMIT 1"),
              std::vector<std::string>{std::to_string(c.code)});

    c.undo(fleet);
    // Gives the third visit new records even in the cases whose second visit went well; after a
    // failed one it also has to catch up on what was missed.
    fleet.Logs(0, 3);
    OduRun third = Run(units, db);
    EXPECT_EQ(third.exitCode, 0) << third.err;
    for (size_t i = 0; i < fleet.size(); ++i) holds(i);
    EXPECT_TRUE(stored());
  }
}

// Opens run side by side: a unit that never answers its login holds up
// only itself, so the others' visits end (and are stored) before its own.
TEST_P(Collect, AUnitThatDoesNotAnswerHoldsUpNoOtherLogin) {
  TempDir unitsDir;
  odusim::Faults silent;
  silent.silenceAfterBytes = 1;
  Fleet fleet(unitsDir, {20, 20, 20});
  fleet.Restart(0, silent);
  // Three jobs for three units, so the silent one does not take the place another is waiting for.
  const OduRun run = Run(fleet.WriteUnitsFile(3000), db_, {"--jobs", "3"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(Rows(db_, "SELECT unit FROM visits ORDER BY id").back(), "unit0")
      << run.err;
}

TEST_P(Collect, AKilledCollectorRunAgainLeavesWhatAnUninterruptedOneLeaves) {
  TempDir unitsDir;
  // A fast unit with a large batch to write, and two slow ones still
  // downloading while it writes.
  Fleet fleet(unitsDir, {kRing, 300, 300});
  odusim::Faults slow;
  slow.slowLineDelayMs = 1;
  fleet.Restart(1, slow);
  fleet.Restart(2, slow);
  const std::string units = fleet.WriteUnitsFile(3000);
  // Brings the database to the state every later copy starts from.
  ASSERT_EQ(Run(units, db_).exitCode, 0);
  fleet.Logs(0, 9000);
  fleet.Logs(1, 200);
  fleet.Logs(2, 200);

  // Taken before the next visit and after the units have logged, so this run and the killed ones
  // start from the same rows and find the same records waiting.
  const std::string reference = Copy(db_, "reference");
  const auto started = Clock::now();
  ASSERT_EQ(Run(units, reference).exitCode, 0);
  // The length of a complete run scales the moments of the kills: if it took 2 s, the point 0.35
  // would fall at 700 ms.
  const auto whole = Clock::now() - started;
  const std::vector<std::string> expected = Content(reference);

  const double points[] = {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95};
  int n = 0;
  for (double point : points) {
    SCOPED_TRACE(point);
    const std::string db = Copy(db_, "killed" + std::to_string(n++));
    {
      Background collector({"collect", "--config", units, "--db", db},
                           dir_ / "killed.err");
      std::this_thread::sleep_for(
          std::chrono::duration_cast<Clock::duration>(whole * point));
      // SIGKILL cannot be caught, so the collector gets no chance to tidy up. The result of Wait
      // is ignored, because at the late points the run may already have ended by itself.
      collector.Signal(SIGKILL);
      collector.Wait();
    }
    // Has to succeed at the first try: nothing the killed collector left in the database may keep
    // the next one from a unit.
    const OduRun again = Run(units, db);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Content(db), expected);
  }
}

TEST_P(Collect, AsAServiceVisitsEveryPeriodBacksOffAFailingUnitAndStopsOnTerm) {
  TempDir unitsDir;
  Fleet fleet(unitsDir, {50, 60});
  // A third unit that refuses every visit.
  std::string units = fleet.WriteUnitsFile();
  // Borrows unit 0's password file, so that the refused connection is what fails and not the
  // password.
  WriteFile(units, ReadFile(units) +
                       "[units.gone]\nhost = \"127.0.0.1:1\"\npassword_file = "
                       "\"" +
                       fleet[0].passwordFile + "\"\n");
  Background service(
      {"collect", "--config", units, "--db", db_, "--every", "1s"},
      dir_ / "service.err");
  // Counts the lines that begin with the unit's name and a colon, one for each visit reported so
  // far. The colon keeps a name from matching a longer one that starts with it.
  const auto visits = [&](const std::string& unit) {
    const std::vector<std::string> lines = Lines(service.err());
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(unit + ": ", 0) == 0;
    });
  };
  const auto until = Clock::now() + std::chrono::seconds(30);
  // Waits for visits instead of a fixed time; the 30 seconds only keep a service that does nothing
  // from stalling the test.
  while (visits("unit0") < 5 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Logged while the service runs, so a later round has to find these 7; the wait for two more
  // rounds leaves time for that.
  fleet.Logs(1, 7);
  const auto later = Clock::now() + std::chrono::seconds(30);
  while (visits("unit0") < 7 && Clock::now() < later)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(10000), 0);
  const std::string err = service.err();
  EXPECT_GE(visits("unit0"), 7) << err;
  // Refused at the first rounds, then tried less and less often.
  EXPECT_GE(visits("gone"), 2) << err;
  // With 7 visits to unit 0, the failing unit may have had 4 at most.
  EXPECT_LT(visits("gone"), visits("unit0") - 2) << err;
  EXPECT_NE(err.find("gone: failed: 10061"), std::string::npos) << err;
  EXPECT_EQ(Lines(err).back(), "collect: stopped");
  std::set<std::string> expected = fleet.Ring(0);
  for (const std::string& row : fleet.Ring(1)) expected.insert(row);
  const std::multiset<std::string> rows = StoredRecords(db_);
  EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), expected);
  // Many rounds have seen the same records by now, so this is where one stored again would show.
  EXPECT_EQ(rows.size(), expected.size());
}

TEST_P(Collect, ATermDuringAVisitLetsItFinishAndStoreItsBatch) {
  TempDir unitsDir;
  Fleet fleet(unitsDir, {400});
  odusim::Faults slow;
  // Slows the visits enough for the signal to arrive while the second one is under way.
  slow.slowLineDelayMs = 2;
  fleet.Restart(0, slow);
  const std::string units = fleet.WriteUnitsFile(3000);
  Background service(
      {"collect", "--config", units, "--db", db_, "--every", "1s"},
      dir_ / "service.err");
  // The second round's visit has begun: its connection is in, its line
  // is not yet out.
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (fleet[0].sim->acceptedConnections() < 2 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // One line means that the first visit is reported and the second is not. If the second has
  // already ended, the test stops here, since the signal would no longer fall into a visit.
  ASSERT_EQ(Lines(service.err()).size(), 1u) << service.err();
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(20000), 0);
  const std::vector<std::string> lines = Lines(service.err());
  ASSERT_EQ(lines.size(), 3u) << service.err();
  // Nothing was logged between the rounds, so the visit finishes with 0 new records and still
  // counts as stored below.
  EXPECT_EQ(lines[1].rfind("unit0: ok, 0 new records", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "collect: stopped");
  EXPECT_EQ(Rows(db_, "SELECT count(*) FROM visits WHERE stored IS NOT NULL"),
            std::vector<std::string>{"2"});
}

// A download that would take far longer than a service manager waits.
TEST_P(Collect, ATermAbandonsAVisitThatCannotFinishAndStoresNothingOfIt) {
  TempDir unitsDir;
  Fleet fleet(unitsDir, {400});
  odusim::Faults slow;
  // At 100 ms a line, 400 records at one line each need about 40 s, more than the 30 s Wait allows
  // below. A collector that sat out the download would be killed there and give -1.
  slow.slowLineDelayMs = 100;
  fleet.Restart(0, slow);
  Background service({"collect", "--config", fleet.WriteUnitsFile(3000), "--db",
                      db_, "--every", "1s"},
                     dir_ / "service.err");
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (fleet[0].sim->acceptedConnections() < 1 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  service.Signal(SIGTERM);
  // Bounded only against a hang: the stop itself takes its grace.
  EXPECT_EQ(service.Wait(30000), 0);
  const std::vector<std::string> lines = Lines(service.err());
  ASSERT_EQ(lines.size(), 1u) << service.err();
  EXPECT_EQ(lines[0],
            "collect: stopped; 1 visit still in flight abandoned, nothing of "
            "them stored");
  // The abandoned visit leaves no row either, unlike a failed one.
  EXPECT_EQ(Rows(db_, "SELECT count(*) FROM visits"),
            std::vector<std::string>{"0"});
  EXPECT_TRUE(StoredRecords(db_).empty());
}

TEST_P(Collect, ACalibrationIsStoredWhenItChangesAndConvertsTheRecordsAfter) {
  TempDir unitsDir;
  Fleet fleet(unitsDir, {4});
  const std::string units = fleet.WriteUnitsFile();
  // For the commands sent straight to unit 0, which take password and port from the environment
  // and not from the units file.
  const EnvChanges unit0 = {{"ODU_PASSWORD", kPassword},
                            {"ODU_TELNET_PORT", std::to_string(fleet[0].port)}};
  const auto calibrations = [&] {
    return Rows(db_, "SELECT count(*) FROM calibrations").at(0);
  };
  ASSERT_EQ(Run(units, db_).exitCode, 0);
  fleet.Logs(0, 2);
  ASSERT_EQ(Run(units, db_).exitCode, 0);
  // The second visit brought new records but found the same calibration, so no second row was
  // added.
  EXPECT_EQ(calibrations(), "1");

  ASSERT_EQ(RunOdu({"--host", "127.0.0.1", "--yes", "sensors", "set",
                    "--channel", "1", "--gain", "1.5"},
                   unit0)
                .exitCode,
            0);
  // Logged after the change of gain: these are the records at minutes 6 and 7, after 4 and 2
  // earlier ones from minute 0 on, which is why the export below starts at 00:06.
  fleet.Logs(0, 2);
  ASSERT_EQ(Run(units, db_).exitCode, 0);
  EXPECT_EQ(calibrations(), "2");
  // The two new records in the values the unit's log now gives them.
  const OduRun log = RunOdu(
      {"--host", "127.0.0.1", "log", "--last", "2", "--converted", "--csv"},
      unit0);
  ASSERT_EQ(log.exitCode, 0) << log.err;
  const OduRun last =
      Run(units, db_, {"--export", "--from", "2024-01-01T00:06:00Z"});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  const std::vector<std::string> stored = Lines(last.out),
                                 logged = Lines(log.out);
  ASSERT_EQ(stored.size(), 3u) << last.out;
  ASSERT_EQ(logged.size(), 3u) << log.out;
  // Starts at 1 to pass over the headings. An exported line has unit and serial in front: the
  // search from position 6, just after "unit0,", finds the comma behind the serial, and what
  // follows it must equal the unit's own line.
  for (size_t i = 1; i < 3; ++i)
    EXPECT_EQ(stored[i].substr(stored[i].find(',', 6) + 1), logged[i]);

  ASSERT_EQ(Run(units, db_).exitCode, 0);
  EXPECT_EQ(calibrations(), "2");
}

TEST_P(Collect, ExportWritesTheColumnsOfLogConvertedOldestFirst) {
  TempDir unitsDir;
  Fleet fleet(unitsDir, {3, 2});
  const std::string units = fleet.WriteUnitsFile();
  ASSERT_EQ(Run(units, db_).exitCode, 0);
  // The unit's own converted log, with the heading at index 0 and the oldest record at index 1.
  const auto converted = [&](size_t i) {
    const OduRun log =
        RunOdu({"--host", "127.0.0.1", "log", "--converted", "--csv"},
               {{"ODU_PASSWORD", kPassword},
                {"ODU_TELNET_PORT", std::to_string(fleet[i].port)}});
    // An EXPECT because the ASSERT macros return without a value, which a lambda returning lines
    // does not allow.
    EXPECT_EQ(log.exitCode, 0) << log.err;
    return Lines(log.out);
  };
  const std::vector<std::string> log0 = converted(0), log1 = converted(1);
  const std::string serial0 =
      Rows(db_, "SELECT serial FROM units WHERE name = 'unit0'").at(0);
  const std::string serial1 =
      Rows(db_, "SELECT serial FROM units WHERE name = 'unit1'").at(0);

  // Both units' records start at the same minute: by time, then by unit.
  const std::vector<std::string> all = {
      "unit,serial," + log0[0],           "unit0," + serial0 + "," + log0[1],
      "unit1," + serial1 + "," + log1[1], "unit0," + serial0 + "," + log0[2],
      "unit1," + serial1 + "," + log1[2], "unit0," + serial0 + "," + log0[3]};
  const OduRun csv = Run(units, db_, {"--export"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(Lines(csv.out), all);

  const OduRun some = Run(units, db_,
                          {"--export", "--units", "unit0", "--from",
                           "2024-01-01T00:01:00Z", "-o", dir_ / "some.csv"});
  ASSERT_EQ(some.exitCode, 0) << some.err;
  // The lower bound is inclusive: unit 0's record of 00:01 is all[3] and that of 00:02 is all[5].
  EXPECT_EQ(Lines(ReadFile(dir_ / "some.csv")),
            (std::vector<std::string>{all[0], all[3], all[5]}));

  const OduRun ndjson = Run(units, db_, {"--export", "--ndjson"});
  ASSERT_EQ(ndjson.exitCode, 0) << ndjson.err;
  const std::vector<std::string> lines = Lines(ndjson.out);
  // 3 + 2 records, with no heading line in this format.
  ASSERT_EQ(lines.size(), 5u);
  const Json first = ParseJson(lines[0]);
  EXPECT_EQ(first["unit"], "unit0");
  EXPECT_EQ(first["serial"], serial0);
  EXPECT_EQ(first["slot"], 0);
  EXPECT_EQ(first["values"].size(), 5u);
}

TEST(CollectInput, WhatCannotBeUsedEndsBeforeAnyVisitNamingTheProblem) {
  TempDir dir;
  const std::string units = dir / "units.toml";
  const std::string db = "sqlite:" + dir / "c.sqlite";
  struct Case {
    const char* name;
    std::string file;  // the units file; empty: none
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  };
  // A usable table, so that in the cases that take it the problem lies in the arguments.
  const std::string good =
      "[units.a]\nhost = \"127.0.0.1:1\"\npassword_file = \"" + dir / "pw" +
      "\"\n";
  WriteFile(dir / "pw", "x\n");
  const Case cases[] = {
      {"no units file", "", {}, 2, "cannot read the units file " + units},
      {"not TOML", "[units.a\n", {}, 2, units + " line 1: not TOML"},
      {"neither host nor usb",
       "[units.a]\ntimeout_ms = 5\n",
       {},
       2,
       units + ": unit a has neither host nor usb = true"},
      {"both host and usb",
       "[units.a]\nhost = \"h\"\nusb = true\n",
       {},
       2,
       "unit a has both host and usb = true"},
      {"unknown unit", good, {"--units", "a,b"}, 2, units + " has no unit b"},
      {"no password",
       "[units.a]\nhost = \"h\"\n",
       {},
       2,
       "unit a has no password_file, and ODU_PASSWORD is not set"},
      {"a duration that is none",
       good,
       {"--every", "10x"},
       2,
       "--every wants a duration"},
      {"a database that is none",
       good,
       {"--db", "mysql://h/d"},
       2,
       "--db wants sqlite:PATH or postgresql://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before, which the case without a units file would otherwise
    // find.
    std::remove(units.c_str());
    if (!c.file.empty()) WriteFile(units, c.file);
    std::vector<std::string> args = {"collect", "--config", units};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Adds a database only where the case does not bring its own, so --db is given once.
    if (std::find(args.begin(), args.end(), "--db") == args.end())
      args.insert(args.end(), {"--db", db});
    const OduRun run = RunOdu(args, {{"ODU_PASSWORD", ""}});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CollectInput, ADatabaseOfANewerSchemaIsLeftAlone) {
  TempDir dir;
  const std::string db = "sqlite:" + dir / "c.sqlite";
  Connect(db)->Execute("CREATE TABLE schema_version (version INTEGER NOT NULL)",
                       {});
  Connect(db)->Execute("INSERT INTO schema_version VALUES (99)", {});
  // An export needs no unit, so the schema version is what ends this run.
  const OduRun run = RunOdu({"collect", "--export", "--db", db});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("schema version 99, newer than this collector's"),
            std::string::npos)
      << run.err;
  // No other table was created: the version is checked before the collector sets up its own
  // tables.
  EXPECT_EQ(Rows(db, "SELECT name FROM sqlite_master WHERE type = 'table'"),
            std::vector<std::string>{"schema_version"});
}

// A suite of its own so that it can be instantiated for PostgreSQL alone; the tests written for
// Collect do not run again under this name.
class SharedDatabase : public Collect {};

TEST_P(SharedDatabase,
       TwoCollectorsStoreEveryRecordOnceAndNeverVisitAUnitAtOnce) {
  TempDir unitsDir;
  Fleet fleet(unitsDir, {150, 150, 150, 150, 150, 150});
  odusim::Faults slow;
  slow.slowLineDelayMs = 1;
  // Slow units keep both collectors busy long enough to meet at the same units.
  for (size_t i = 0; i < fleet.size(); ++i) fleet.Restart(i, slow);
  const std::string units = fleet.WriteUnitsFile(3000);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (size_t i = 0; i < fleet.size(); ++i) fleet.Logs(i, 20);
    Background a({"collect", "--config", units, "--db", db_, "--jobs", "3"},
                 dir_ / "a.err");
    Background b({"collect", "--config", units, "--db", db_, "--jobs", "3"},
                 dir_ / "b.err");
    // Both have to end with 0: finding a unit taken by the other collector is no failure.
    EXPECT_EQ(a.Wait(), 0) << a.err();
    EXPECT_EQ(b.Wait(), 0) << b.err();
  }
  std::set<std::string> expected;
  for (size_t i = 0; i < fleet.size(); ++i)
    for (const std::string& row : fleet.Ring(i)) expected.insert(row);
  const std::multiset<std::string> rows = StoredRecords(db_);
  EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), expected);
  // Each unit ends with 150 + 20 + 20 = 190 records, so 6 units make 1140 rows, however the two
  // collectors shared the visits.
  EXPECT_EQ(rows.size(), expected.size());
  // A visit of one collector and a visit of the other never overlap.
  const std::vector<std::string> overlaps = Rows(
      db_,
      "SELECT x.unit, x.collector, y.collector FROM visits x JOIN visits y ON "
      "x.unit = y.unit AND x.id < y.id AND x.started_at < y.ended_at AND "
      "y.started_at < x.ended_at");
  // The query takes each pair of visits to a unit once, through x.id < y.id, and lists it if each
  // began before the other ended. Visits from 10 to 20 and from 20 to 30 do not count as
  // overlapping, from 10 to 21 and from 20 to 30 they do.
  EXPECT_EQ(overlaps, std::vector<std::string>());
  // Each unit visited in each round, by one collector or, one after the
  // other, by both.
  for (size_t i = 0; i < fleet.size(); ++i)
    EXPECT_GE(std::stoi(Rows(db_, "SELECT count(*) FROM visits WHERE unit = '" +
                                      fleet[i].name + "'")
                            .at(0)),
              2);
}

INSTANTIATE_TEST_SUITE_P(Server, SharedDatabase, ::testing::Values("postgres"),
                         [](const auto& info) { return info.param; });

// Runs each Collect test once for each database, with the parameter as the last part of the test's
// name; GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Databases, Collect,
                         ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace odu::testing
