// The dashboard's JSON API against a database that `odu collect` filled
// from simulated units, SQLite and PostgreSQL: answers compared with the
// database's own rows, bad requests refused with a message, a token
// wanted off loopback.
#include <httplib.h>
#include <sys/stat.h>

#include <set>
#include <thread>

#include "collect/database.h"
#include "collect/fleet.h"
#include "collect/postgres_server.h"
#include "serve/serve_process.h"

namespace odu::testing {
namespace {

// Starts serve on databases that a real collect run has filled, and compares its HTTP answers with
// the rows in them. Collected builds the units and runs collect; the Api fixture then starts serve
// on the result, once for SQLite and once for PostgreSQL, and its tests go through Get and
// GetJson. The Serve tests start serve themselves because they need other arguments: a public
// listening address, a units file for live values, or a database that does not exist. The
// collected units keep running, which the live test depends on.
constexpr uint32_t kRecords = 3000;

// Two units with a log and one that refuses the connection, by a name that
// must be percent-encoded in an address.
constexpr char kGone[] = "gone/\u00fcn\u00eft x";

// Two simulated units with 3000 and 40 records and one that refuses, already collected into db.
// The checks here are EXPECT because ASSERT returns a value-less return, which a constructor does
// not allow; a failed collect therefore does not stop the test that builds it.
struct Collected {
  explicit Collected(const std::string& db) : db(db) {
    std::string units = ReadFile(fleet.WriteUnitsFile());
    // The name is quoted in the TOML header because a slash, a space and letters outside ASCII are
    // not allowed in a bare key.
    units += "[units.\"" + std::string(kGone) +
             "\"]\nhost = \"127.0.0.1:1\"\npassword_file = \"" +
             fleet[0].passwordFile + "\"\n";
    WriteFile(dir / "units.toml", units);
    const OduRun run =
        RunOdu({"collect", "--config", dir / "units.toml", "--db", db},
               {{"ODU_PASSWORD", ""}});
    EXPECT_EQ(run.exitCode, 1) << run.err;  // gone fails, the others not
  }
  // Must stay before fleet, which is built from it and keeps its files there.
  TempDir dir;
  Fleet fleet{dir, {kRecords, 40}};
  std::string db;
};

// One serve on loopback per test, where requests need no token. The parameter names the database.
class Api : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string db = "sqlite:" + dir_ / "collect.sqlite";
    if (std::string(GetParam()) == "postgres") {
      server_ = std::make_unique<PostgresServer>();
      if (!server_->ok()) {
        // Only a missing PostgreSQL skips; any other reason is a failure.
        if (server_->why().rfind("no PostgreSQL", 0) == 0)
          GTEST_SKIP() << server_->why();
        FAIL() << server_->why();
      }
      db = server_->Url();
    }
    // Collecting comes first, so the database exists and is complete when serve opens it.
    collected_ = std::make_unique<Collected>(db);
    serve_ = std::make_unique<ServeProcess>(
        std::vector<std::string>{"--db", db, "--listen", "127.0.0.1:0"},
        dir_ / "serve.out");
    ASSERT_NE(serve_->port(), 0) << serve_->out();
  }

  // Uses a new connection for each request. The result is empty when no answer came, so callers
  // must test it before they read the status.
  httplib::Result Get(const std::string& path,
                      const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", serve_->port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client.Get(path.c_str(), headers);
  }

  // Failures here don't stop the test: without an answer the caller gets a null Json and goes on,
  // and an answer with another status is reported but still parsed.
  Json GetJson(const std::string& path) {
    httplib::Result r = Get(path);
    if (!r) {
      ADD_FAILURE() << path << ": no answer";
      return Json();
    }
    EXPECT_EQ(r->status, 200) << path << ": " << r->body;
    return ParseJson(r->body);
  }

  std::vector<std::string> Db(const std::string& sql) {
    return Rows(collected_->db, sql);
  }

  // Destroyed in reverse order: serve first, then the units, then the database server, and last
  // the folder that holds their files.
  TempDir dir_;
  std::unique_ptr<PostgresServer> server_;
  std::unique_ptr<Collected> collected_;
  std::unique_ptr<ServeProcess> serve_;
};

TEST_P(Api, FleetListsEveryUnitWithItsLastVisitAndStatus) {
  const Json fleet = GetJson("/api/units");
  ASSERT_EQ(fleet["units"].size(), 3u) << fleet.dump(2);
  // Units come sorted by name, so gone is at index 0 and unit0 and unit1 follow at 1 and 2.
  const Json& gone = fleet["units"][0];
  EXPECT_EQ(gone["name"], kGone);
  EXPECT_EQ(gone["lastVisit"]["result"], 10061);
  EXPECT_EQ(gone["lastVisit"]["resultName"], "WSAECONNREFUSED");
  EXPECT_EQ(gone["failing"], true);
  EXPECT_EQ(gone["stale"], true);
  EXPECT_TRUE(gone["status"].is_null());
  // Matching by index relies on the units table having no row for gone, which never got as far as
  // giving a serial; such a row would sort first and shift the others.
  const std::vector<std::string> serials =
      Db("SELECT serial FROM units ORDER BY name");
  for (size_t i = 0; i < 2; ++i) {
    const Json& u = fleet["units"][i + 1];
    EXPECT_EQ(u["name"], "unit" + std::to_string(i));
    EXPECT_EQ(u["serial"], serials.at(i));
    EXPECT_EQ(u["failing"], false);
    EXPECT_EQ(u["stale"], false);
    EXPECT_EQ(u["lastVisit"]["resultName"], "ERROR_SUCCESS");
    // ringCount tells the two units apart: 3000 records in the first, 40 in the second.
    EXPECT_EQ(u["status"]["ringCount"], i == 0 ? kRecords : 40u);
    EXPECT_EQ(u["status"]["mode"], "L");
    EXPECT_TRUE(u["status"]["clockOffsetS"].is_number());
  }
}

TEST_P(Api, AUnitIsReachedByItsNamePercentEncoded) {
  // %2F is the slash, %C3%BC and %C3%AF are the two accented letters in UTF-8, and %20 is the
  // space.
  const std::string unit = "/api/units/gone%2F%C3%BCn%C3%AFt%20x";
  EXPECT_EQ(GetJson(unit)["name"], kGone);
  const Json visits = GetJson(unit + "/visits");
  ASSERT_EQ(visits["visits"].size(), 1u) << visits.dump(2);
  EXPECT_EQ(visits["visits"][0]["result"], 10061);
  // A known unit without records in the range is no error; only an unknown unit gives 404.
  httplib::Result csv = Get(unit + "/records.csv?from=0&to=1");
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->status, 200) << csv->body;
  struct Case {
    std::string path;
    int status;
  };
  // The name's own slash, sent bare, is one too many; a broken escape.
  for (const Case& c :
       {Case{"/api/units/gone/%C3%BCn%C3%AFt%20x", 404}, Case{unit + "/", 404},
        Case{unit + "/logs", 404}, Case{"/api/units/gone%2", 400}}) {
    httplib::Result r = Get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path << ": " << r->body;
  }
}

// A range of records as columns, compared with the stored rows; a missing
// reading (bit 15 of its code) is null, not the conversion's marker.
TEST_P(Api, RecordsOfARangeAreTheStoredOnesWithMissingValuesAsNull) {
  const Json unit = GetJson("/api/units/unit0");
  EXPECT_EQ(unit["records"]["count"], kRecords);
  EXPECT_EQ(unit["channels"].size(), 6u);
  const int64_t first = unit["records"]["first"];
  // Skips the first 100 minutes and stops before the end, so both limits cut something off. At a
  // record a minute, offsets 100 to 2900 make 2801 of the 3000 records.
  const int64_t from = first + 60 * 100, to = first + 60 * 2900;
  const Json got =
      GetJson("/api/units/unit0/records?from=" + std::to_string(from) +
              "&to=" + std::to_string(to));
  // Both limits are inclusive, as they must be in the API for the counts to agree.
  const std::vector<std::string> stored =
      Db("SELECT r.unix_time, code0, code1, code2, code3, code4, code5 FROM "
         "records r JOIN units u ON u.serial = r.serial WHERE u.name = "
         "'unit0' AND unix_time >= " +
         std::to_string(from) + " AND unix_time <= " + std::to_string(to) +
         " ORDER BY unix_time");
  ASSERT_EQ(got["count"], stored.size());
  EXPECT_EQ(got["truncated"], false);
  size_t nulls = 0;
  for (size_t k = 0; k < stored.size(); ++k) {
    // A row's cells come separated by blanks: the time first, then the six codes.
    std::istringstream row(stored[k]);
    int64_t time;
    uint32_t code[6];
    row >> time;
    for (uint32_t& c : code) row >> c;
    ASSERT_EQ(got["time"][k], time);
    for (int c = 0; c < 6; ++c) {
      // Column 1 is also missing when code 0 is. With code0 = 0x8000 and code1 = 0x0123, columns 0
      // and 1 are both null although code 1 has its bit 15 clear.
      const bool missing = (code[c] & 0x8000) || (c == 1 && (code[0] & 0x8000));
      EXPECT_EQ(got["values"][c][k].is_null(), missing)
          << "record " << time << " channel " << c;
      nulls += missing;
    }
  }
  // Without this the null check could pass on data that has no missing reading at all.
  EXPECT_GT(nulls, 0u) << "no missing reading in the range to look at";

  // When the limit cuts a range, the oldest records are kept: five come back, starting with the
  // first one stored, and truncated says there were more.
  const Json few = GetJson(
      "/api/units/unit0/records?from=0&to=" + std::to_string(to) + "&limit=5");
  EXPECT_EQ(few["count"], 5);
  EXPECT_EQ(few["truncated"], true);
  EXPECT_EQ(few["time"][0], first);
}

TEST_P(Api, VisitsAndCsvOfARange) {
  const Json visits = GetJson("/api/units/unit1/visits");
  ASSERT_EQ(visits["visits"].size(), 1u);
  EXPECT_EQ(visits["visits"][0]["stored"], 40);
  EXPECT_EQ(visits["visits"][0]["status"]["ringCount"], 40);

  const Json unit = GetJson("/api/units/unit1");
  const int64_t last = unit["records"]["last"];
  // 600 seconds at a record a minute are 10 steps, so 11 records with both ends; the header makes
  // 12 lines.
  httplib::Result csv =
      Get("/api/units/unit1/records.csv?from=" + std::to_string(last - 600) +
          "&to=" + std::to_string(last));
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->status, 200);
  const std::vector<std::string> lines = Lines(csv->body);
  ASSERT_EQ(lines.size(), 12u);  // a record a minute, both ends, the header
  EXPECT_EQ(lines[0],
            "unit,serial,slot,time,temperature_C,channel1,channel2,"
            "channel3,channel4,relative_code");
  EXPECT_EQ(lines[1].rfind("unit1," + unit["serial"].get<std::string>(), 0),
            0u);
}

TEST_P(Api, BadRequestsAreRefusedWithAMessage) {
  // Parameters are checked strictly. A misspelt name such as form is refused instead of ignored, a
  // repeated one is refused too, and a date that doesn't exist, such as 30 February, counts as no
  // time. The upper limit differs by path: 20000 for records and 1000 for visits, while
  // records.csv takes no limit.
  const struct {
    const char* path;
    int status;
    const char* error;
  } cases[] = {
      {"/api/units/nobody", 404, "no unit nobody in the database"},
      {"/api/units/nobody/records", 404, "no unit nobody in the database"},
      {"/api/units/nobody/records.csv", 404, "no unit nobody in the database"},
      {"/api/units/unit0/records?from=yesterday", 400,
       "from wants a UTC time such as 2024-03-05T07:08:09Z or seconds since "
       "1970, not 'yesterday'"},
      {"/api/units/unit0/records?to=2026-02-30T00:00:00Z", 400,
       "to wants a UTC time such as 2024-03-05T07:08:09Z or seconds since "
       "1970, not '2026-02-30T00:00:00Z'"},
      {"/api/units/unit0/records?from=200&to=100", 400, "from is after to"},
      {"/api/units/unit0/records?limit=0", 400,
       "limit wants a number from 1 to 20000, not '0'"},
      {"/api/units/unit0/visits?limit=-3", 400,
       "limit wants a number from 1 to 1000, not '-3'"},
      {"/api/units/unit0/records?form=1", 400, "unknown parameter form"},
      {"/api/units/unit0/records?from=1&from=2", 400,
       "parameter from given twice"},
      {"/api/units/unit0/records.csv?limit=3", 400, "unknown parameter limit"},
      {"/api/fleet", 404, "no such API: /api/fleet"},
  };
  for (const auto& c : cases) {
    httplib::Result r = Get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    // Compares the whole body, so an error answer may hold nothing but the error member.
    EXPECT_EQ(ParseJson(r->body), Json({{"error", c.error}})) << c.path;
  }
  httplib::Client client("127.0.0.1", serve_->port());
  httplib::Result post = client.Post("/api/units", "{}", "application/json");
  ASSERT_TRUE(post);
  // A path that exists but is asked with the wrong method gives 405, not 404.
  EXPECT_EQ(post->status, 405);
}

INSTANTIATE_TEST_SUITE_P(Databases, Api,
                         ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

TEST(Serve, OffLoopbackEveryRequestNeedsTheTokenShownOnce) {
  TempDir dir;
  Collected collected("sqlite:" + dir / "collect.sqlite");
  // Both runs of serve get the same configuration folder, which is how the second one finds the
  // token that the first one wrote.
  const EnvChanges env = {{"XDG_CONFIG_HOME", dir / "config"}};
  const std::vector<std::string> args = {"--db", collected.db, "--listen",
                                         "0.0.0.0:0"};
  // Outlives the block below, because the second run's output is searched for it.
  std::string token;
  {
    // The block ends this serve before the second one starts.
    ServeProcess serve(args, dir / "first.out", env);
    ASSERT_NE(serve.port(), 0) << serve.out();
    const std::string out = serve.out();
    const size_t at = out.find("?token=");
    ASSERT_NE(at, std::string::npos) << out;
    // "?token=" is 7 characters long, so the token starts at at + 7 and runs to the end of that
    // line.
    token = out.substr(at + 7, out.find('\n', at) - at - 7);
    EXPECT_EQ(ReadFile(dir / "config/odu/serve.token"), token + "\n");
    struct stat st;
    ASSERT_EQ(::stat((dir / "config/odu/serve.token").c_str(), &st), 0);
    // The mask keeps the permission bits only: the file must be readable and writable by its owner
    // and by nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The token is accepted in three places: the Authorization header, the address and a cookie.
    // The wrong ones differ by a single character, one added in front or the first one dropped.
    // Pages, assets and live values are refused without it just as the API is.
    const struct {
      std::string path;
      httplib::Headers headers;
      int status;
    } cases[] = {
        {"/api/units", {}, 401},
        {"/", {}, 401},
        {"/assets/app.js", {}, 401},
        {"/api/units", {{"Authorization", "Bearer " + token}}, 200},
        {"/api/units", {{"Authorization", "Bearer x" + token}}, 401},
        {"/api/units?token=" + token, {}, 200},
        {"/api/units?token=" + token.substr(1), {}, 401},
        {"/assets/app.js", {{"Cookie", "odu_token=" + token}}, 200},
        {"/api/units/unit0/live", {}, 401},
    };
    // The requests come from loopback and still need the token: the address serve listens on
    // decides, not where the client is.
    httplib::Client client("127.0.0.1", serve.port());
    client.set_read_timeout(10);
    for (const auto& c : cases) {
      httplib::Result r = client.Get(c.path.c_str(), c.headers);
      ASSERT_TRUE(r) << c.path;
      EXPECT_EQ(r->status, c.status) << c.path;
    }
    // Opened with ?token=, the page's own requests carry it as a cookie.
    httplib::Result page = client.Get(("/?token=" + token).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(
        page->get_header_value("Set-Cookie")
            .rfind("odu_token=" + token + "; HttpOnly; SameSite=Strict", 0),
        0u);
  }
  // Kept, and never shown again.
  ServeProcess again(args, dir / "second.out", env);
  ASSERT_NE(again.port(), 0) << again.out();
  // The second start names the file that holds the token instead of printing it.
  EXPECT_EQ(again.out().find(token), std::string::npos) << again.out();
  EXPECT_NE(again.out().find("serve.token"), std::string::npos);
}

// Live values through the units file serve is given: one session per
// unit however many ask, a failing unit named by its result code, and
// no live panel for a unit the file lacks.
TEST(Serve, LiveValuesComeThroughOneSessionPerUnitOfTheUnitsFile) {
  TempDir dir;
  Collected collected("sqlite:" + dir / "collect.sqlite");
  // unit1 is in the database but not in the file serve is given.
  WriteFile(dir / "live.toml",
            "[units.unit0]\nhost = \"127.0.0.1:" +
                std::to_string(collected.fleet[0].port) +
                "\"\npassword_file = \"" + collected.fleet[0].passwordFile +
                "\"\ntimeout_ms = 1000\n[units.gone]\nhost = "
                "\"127.0.0.1:1\"\npassword_file = \"" +
                collected.fleet[0].passwordFile + "\"\n");
  // The collect run has connected to this unit already, so only the difference from here on counts
  // as live sessions.
  const uint64_t loginsBefore = collected.fleet[0].sim->acceptedConnections();
  const std::vector<std::string> before = Content(collected.db);
  {
    // Measures every 2 seconds, which the waiting times below are based on.
    ServeProcess serve({"--db", collected.db, "--listen", "127.0.0.1:0",
                        "--config", dir / "live.toml", "--live-every", "2"},
                       dir / "serve.out");
    ASSERT_NE(serve.port(), 0) << serve.out();
    // Two clients stand for two open dashboards that watch the same unit.
    httplib::Client first("127.0.0.1", serve.port()),
        second("127.0.0.1", serve.port());
    for (httplib::Client* c : {&first, &second}) c->set_read_timeout(10);

    const struct {
      const char* path;
      int status;
      const char* error;
    } refused[] = {
        {"/api/units/nobody/live", 404, "no unit nobody in the database"},
        {"/api/units/unit1/live", 409, "is not in"},
        {"/api/units/unit0/live?every=1", 400, "unknown parameter every"},
    };
    // Errors are matched in part, since the 409 message has more text around the words looked for.
    // The 409 is for a unit that the database knows but the units file lacks.
    for (const auto& c : refused) {
      httplib::Result r = first.Get(c.path);
      ASSERT_TRUE(r) << c.path;
      EXPECT_EQ(r->status, c.status) << c.path << ": " << r->body;
      EXPECT_NE(r->body.find(c.error), std::string::npos) << r->body;
    }
    // The live member tells the page beforehand whether the unit has a live panel, so it follows
    // the units file and not the database.
    EXPECT_EQ(ParseJson(first.Get("/api/units/unit0")->body)["live"], true);
    EXPECT_EQ(ParseJson(first.Get("/api/units/unit1")->body)["live"], false);

    // Both clients ask until each has seen two measurements.
    std::set<uint64_t> seen[2];
    Json last, gone;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Goes on until each client has seen two different sequence numbers and gone has reported its
    // error. At 2 seconds a measurement this takes a few rounds; 15 seconds is only the bound for
    // a failure.
    while (
        (seen[0].size() < 2 || seen[1].size() < 2 || gone["error"].is_null()) &&
        std::chrono::steady_clock::now() < until) {
      for (int i = 0; i < 2; ++i) {
        httplib::Result r = (i ? second : first).Get("/api/units/unit0/live");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        last = ParseJson(r->body);
        // Until the first measurement arrives the answer is still 200, with a null measurement.
        // Polling is faster than measuring, so the same sequence number comes back several times
        // and the set counts it once.
        if (!last["measurement"].is_null())
          seen[i].insert(last["sequence"].get<uint64_t>());
      }
      gone = ParseJson(first.Get("/api/units/gone/live")->body);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_GE(seen[0].size(), 2u);
    EXPECT_GE(seen[1].size(), 2u);
    EXPECT_EQ(last["state"], "measuring") << last.dump();
    EXPECT_TRUE(last["error"].is_null()) << last.dump();
    // Five values and the relative code make up the six channels the unit has elsewhere in the
    // API.
    EXPECT_EQ(last["measurement"]["values"].size(), 5u) << last.dump();
    EXPECT_TRUE(last["measurement"]["relativeCode"].is_number()) << last.dump();
    EXPECT_TRUE(last["measuredAt"].is_number());
    // All the polling of both clients has cost the unit one connection.
    EXPECT_EQ(collected.fleet[0].sim->acceptedConnections() - loginsBefore, 1u);

    EXPECT_EQ(gone["state"], "failing") << gone.dump();
    EXPECT_EQ(gone["error"]["resultName"], "WSAECONNREFUSED") << gone.dump();

    // Nobody asks for a while (6 s at this period): the session logs out,
    // and the next request logs in afresh.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    // The answer comes before the new session has measured anything, hence sequence 0; a session
    // kept from before would go on from its old number.
    const Json fresh = ParseJson(first.Get("/api/units/unit0/live")->body);
    EXPECT_EQ(fresh["sequence"], 0) << fresh.dump();
    // The login goes on after the request has been answered, so the second connection is awaited
    // for up to 5 seconds.
    const auto bound =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (collected.fleet[0].sim->acceptedConnections() - loginsBefore < 2 &&
           std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(collected.fleet[0].sim->acceptedConnections() - loginsBefore, 2u);
  }
  // Checked once serve has ended: live values pass through without being stored.
  EXPECT_EQ(Content(collected.db), before);
}

// Compares the database's content before and after serve has answered requests, then starts serve
// on a path where no database exists.
TEST(Serve, OnlyReadsTheDatabaseAndMakesNoneWhereThereIsNone) {
  TempDir dir;
  Collected collected("sqlite:" + dir / "collect.sqlite");
  const std::vector<std::string> before = Content(collected.db);
  {
    ServeProcess serve({"--db", collected.db, "--listen", "127.0.0.1:0"},
                       dir / "serve.out");
    ASSERT_NE(serve.port(), 0) << serve.out();
    httplib::Client client("127.0.0.1", serve.port());
    // Covers the fleet, records, visits and CSV answers, each of which runs its own query.
    for (const char* path :
         {"/api/units", "/api/units/unit0/records", "/api/units/unit0/visits",
          "/api/units/unit0/records.csv"})
      EXPECT_EQ(client.Get(path)->status, 200) << path;
  }
  EXPECT_EQ(Content(collected.db), before);

  ServeProcess none({"--db", "sqlite:" + dir / "none.sqlite"},
                    dir / "none.out");
  // With no database serve must give up at once with exit code 1 and a message, not listen over an
  // empty one.
  EXPECT_EQ(none.exitCode(), 1);
  EXPECT_NE(none.out().find("no database at"), std::string::npos) << none.out();
  // SQLite creates a missing file by default when it opens one, so a plain open would leave a new
  // file here.
  EXPECT_FALSE(std::ifstream(dir / "none.sqlite").good());
}

}  // namespace
}  // namespace odu::testing
