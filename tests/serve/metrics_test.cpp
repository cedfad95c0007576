// `GET /metrics` over a database that `odu collect` filled from simulated
// units: the page against the database and `odu log --converted`, then
// scraped by a real Prometheus with the server's token and read back
// through Prometheus's own API.
#include <httplib.h>
#include <sys/stat.h>

#include <map>
#include <thread>

#include "collect/database.h"
#include "collect/fleet.h"
#include "collect/postgres_server.h"
#include "serve/prometheus_server.h"
#include "serve/serve_process.h"

namespace odu::testing {
namespace {

// Fills a database by running collect against two simulated units and one address that refuses,
// then starts serve on it and checks the metrics page from two sides. Start does the shared setup
// in order: units file, collect, token file, serve. The page test rebuilds the expected samples
// from SQL and from the log command and compares the two maps whole. The Prometheus test hands the
// same token file to a real scraper and polls its query API until all four units show up.
constexpr char kToken[] = "metrics-token-0123456789abcdef";

// Two units with a log and one that refuses the connection, collected;
// served with a units file that also names a unit never visited.
class Metrics : public ::testing::Test {
 protected:
  // Leaves a serve process running on db, with its port known. The ASSERT lines only return from
  // Start itself, so a caller in a test body must look at HasFatalFailure before it uses serve_;
  // when SetUp calls it, gtest skips the body.
  void Start(const std::string& db) {
    db_ = db;
    std::string units = ReadFile(fleet_.WriteUnitsFile());
    // Port 1 on loopback stands for a unit that refuses. It borrows the first unit's password file
    // so that the connection, not a missing password, is what fails.
    units += "[units.gone]\nhost = \"127.0.0.1:1\"\npassword_file = \"" +
             fleet_[0].passwordFile + "\"\n";
    WriteFile(dir_ / "collect.toml", units);
    const OduRun run =
        RunOdu({"collect", "--config", dir_ / "collect.toml", "--db", db_},
               {{"ODU_PASSWORD", ""}});
    ASSERT_EQ(run.exitCode, 1) << run.err;  // gone fails, the others not
    // Only serve gets this file, so spare has no trace in the database and can reach the page
    // through the units file alone.
    WriteFile(dir_ / "serve.toml",
              units + "[units.spare]\nhost = \"127.0.0.1:1\"\n");
    // The file ends in a line end while the tests send the token without one, so serve must read
    // the token without its line end.
    WriteFile(tokenFile_, std::string(kToken) + "\n");
    ::chmod(tokenFile_.c_str(), 0600);
    // Port 0 lets the system pick a free port, which port() then reports; 0 from port() means
    // serve did not come up. XDG_CONFIG_HOME points into the test's folder to keep the user's own
    // configuration out of the run.
    serve_ = std::make_unique<ServeProcess>(
        std::vector<std::string>{"--db", db_, "--listen", "127.0.0.1:0",
                                 "--config", dir_ / "serve.toml",
                                 "--token-file", tokenFile_},
        dir_ / "serve.out", EnvChanges{{"XDG_CONFIG_HOME", dir_ / "config"}});
    ASSERT_NE(serve_->port(), 0) << serve_->out();
  }

  // Gives the first row only, or an empty string when there is none; meant for queries that yield
  // a single value.
  std::string Db(const std::string& sql) {
    const std::vector<std::string> rows = Rows(db_, sql);
    return rows.empty() ? "" : rows[0];
  }

  // The order of these members matters: fleet_ and tokenFile_ are built from dir_, and serve_,
  // being last, is destroyed before the units and the folder it uses.
  TempDir dir_;
  Fleet fleet_{dir_, {300, 40}};
  std::string db_;
  std::string tokenFile_ = dir_ / "serve.token";
  std::unique_ptr<ServeProcess> serve_;
};

// The page over SQLite and over PostgreSQL, whose queries differ.
class MetricsPage : public Metrics,
                    public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "postgres") {
      server_ = std::make_unique<PostgresServer>();
      if (!server_->ok()) {
        // A machine without PostgreSQL skips the test; a server that is there but does not start
        // fails it.
        if (server_->why().rfind("no PostgreSQL", 0) == 0)
          GTEST_SKIP() << server_->why();
        FAIL() << server_->why();
      }
      Start(server_->Url());
    } else {
      Start("sqlite:" + dir_ / "collect.sqlite");
    }
  }
  // Stays null for SQLite. For PostgreSQL it must live through the whole test, since both serve
  // and Db query it.
  std::unique_ptr<PostgresServer> server_;
};

// Each sample line of the page by its name and labels.
std::map<std::string, std::string> Samples(const std::string& page) {
  std::map<std::string, std::string> samples;
  for (const std::string& line : Lines(page)) {
    if (line.empty() || line[0] == '#') continue;
    // Splits at the last space because a label value may hold spaces itself:
    // odu_unit_up{unit="unit0"} 1 gives the part up to the brace as key and 1 as value.
    const size_t space = line.rfind(' ');
    samples[line.substr(0, space)] = line.substr(space + 1);
  }
  return samples;
}

TEST_P(MetricsPage, HasEachUnitOfTheUnitsFileWithWhatTheDatabaseHolds) {
  httplib::Client client("127.0.0.1", serve_->port());
  client.set_read_timeout(10);
  const struct {
    httplib::Headers headers;
    int status;
  } access[] = {
      {{}, 401},
      {{{"Authorization", std::string("Bearer x") + kToken}}, 401},
      {{{"Authorization", std::string("Bearer ") + kToken}}, 200},
  };
  // The second token is the right one with an x in front, so a comparison that only looked for the
  // token inside the header would show.
  for (const auto& a : access) {
    const httplib::Result r = client.Get("/metrics", a.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, a.status) << r->body;
  }
  const httplib::Result r = client.Get(
      "/metrics", {{"Authorization", std::string("Bearer ") + kToken}});
  ASSERT_TRUE(r);
  EXPECT_EQ(
      r->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0),
      0u);
  const std::map<std::string, std::string> got = Samples(r->body);

  // These two have no records, so apart from gone's visit duration, added below, zeros are all
  // that may appear for them.
  std::map<std::string, std::string> want = {
      {"odu_unit_up{unit=\"gone\"}", "0"},
      {"odu_unit_up{unit=\"spare\"}", "0"},
      {"odu_records_stored_total{unit=\"gone\"}", "0"},
      {"odu_records_stored_total{unit=\"spare\"}", "0"},
  };
  for (const std::string unit : {"unit0", "unit1"}) {
    const std::string u = "{unit=\"" + unit + "\"}";
    const std::string serial =
        "(SELECT serial FROM units WHERE name = '" + unit + "')";
    want["odu_unit_up" + u] = "1";
    want["odu_records_stored_total" + u] =
        Db("SELECT count(*) FROM records WHERE serial = " + serial);
    want["odu_last_record_timestamp_seconds" + u] =
        Db("SELECT max(unix_time) FROM records WHERE serial = " + serial);
    const std::string measuring =
        Db("SELECT measuring FROM status WHERE serial = " + serial);
    // The databases write a boolean differently: 1 from SQLite, t from PostgreSQL.
    want["odu_unit_measuring" + u] =
        measuring == "1" || measuring == "t" ? "1" : "0";
    want["odu_clock_drift_seconds" + u] =
        Db("SELECT clock_offset_s FROM status WHERE serial = " + serial);
    // The newest record's cells as the log writes them, from the unit.
    const OduRun log =
        RunOdu({"--config", dir_ / "collect.toml", "--unit", unit, "log",
                "--last", "1", "--converted", "--csv"},
               {{"ODU_PASSWORD", ""}});
    ASSERT_EQ(log.exitCode, 0) << log.err;
    const std::vector<std::string> lines = Lines(log.out);
    ASSERT_EQ(lines.size(), 2u) << log.out;
    std::istringstream names(lines[0]), cells(lines[1]);
    std::string name, cell;
    // Walks the header and the record side by side. The first two columns are not channels, and an
    // empty cell means that the page must have no sample for that channel.
    for (int column = 0; std::getline(names, name, ','); ++column) {
      std::getline(cells, cell, ',');
      if (column >= 2 && !cell.empty())
        want["odu_channel_value{unit=\"" + unit + "\",channel=\"" + name +
             "\"}"] = cell;
    }
  }
  // A duration can't be known beforehand, so it is checked for presence and sign and then copied
  // into want. The never visited spare is left out, so a duration for it would break the
  // comparison below.
  for (const std::string unit : {"unit0", "unit1", "gone"}) {
    const std::string key = "odu_visit_duration_seconds{unit=\"" + unit + "\"}";
    ASSERT_TRUE(got.count(key)) << r->body;
    EXPECT_GE(std::stod(got.at(key)), 0.0) << key;
    want[key] = got.at(key);
  }
  // Comparing whole maps also catches samples that should not be on the page.
  EXPECT_EQ(got, want) << r->body;
}

INSTANTIATE_TEST_SUITE_P(Databases, MetricsPage,
                         ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) {
                           return std::string(info.param);
                         });

TEST_F(Metrics, PrometheusScrapesThePageWithTheToken) {
  Start("sqlite:" + dir_ / "collect.sqlite");
  // A failed ASSERT in Start does not end this test, and serve_ may still be null then.
  if (HasFatalFailure()) return;
  PrometheusServer prometheus(
      dir_,
      "global:\n  scrape_interval: 1s\nscrape_configs:\n"
      "  - job_name: odu\n    scrape_interval: 1s\n"
      "    authorization:\n      credentials_file: " +
          tokenFile_ + "\n    static_configs:\n      - targets: ['127.0.0.1:" +
          std::to_string(serve_->port()) + "']\n");
  if (!prometheus.ok()) {
    // The server's reason starts with "no " only when the binary is missing; a failed start gives
    // another text and must fail the test.
    if (prometheus.why().rfind("no ", 0) == 0) GTEST_SKIP() << prometheus.why();
    FAIL() << prometheus.why();
  }
  std::map<std::string, std::string> up;
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The first scrapes may not have happened yet, so the query is repeated for up to 60 seconds.
  // The map is rebuilt in each pass, so the result is one answer and not a mix of several.
  while (up.size() < 4 && std::chrono::steady_clock::now() < until) {
    const Json answer = prometheus.Api("/api/v1/query?query=odu_unit_up");
    up.clear();
    // Api gives null when Prometheus does not answer; the map then stays empty and the loop tries
    // again.
    if (answer.is_object())
      for (const Json& series : answer["data"]["result"])
        up[series["metric"]["unit"]] = series["value"][1];
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::map<std::string, std::string> want = {
      {"gone", "0"}, {"spare", "0"}, {"unit0", "1"}, {"unit1", "1"}};
  ASSERT_EQ(up, want) << prometheus.Api("/api/v1/targets").dump(2)
                      << prometheus.log();

  // The encoded part reads {unit="unit0"}.
  const Json stored = prometheus.Api(
      "/api/v1/query?query=odu_records_stored_total%7Bunit%3D%22unit0%22%7D");
  ASSERT_EQ(stored["data"]["result"].size(), 1u) << stored.dump(2);
  // Prometheus gives a sample as a pair of time and value, the value as a string, so it compares
  // directly with the text from the database.
  EXPECT_EQ(stored["data"]["result"][0]["value"][1],
            Db("SELECT count(*) FROM records r JOIN units u ON u.serial = "
               "r.serial WHERE u.name = 'unit0'"));
  // Over no series at all count() returns an empty result rather than 0, which the size check
  // catches.
  const Json channels =
      prometheus.Api("/api/v1/query?query=count(odu_channel_value)");
  ASSERT_EQ(channels["data"]["result"].size(), 1u) << channels.dump(2);
  EXPECT_NE(channels["data"]["result"][0]["value"][1], "0");
}

}  // namespace
}  // namespace odu::testing
