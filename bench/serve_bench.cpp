// `odu serve`: the API's range query for one unit's whole ring (15000
// records) against the same query straight on the SQLite file, side by
// side in one run.
//
//   serve_bench [rounds]
//
// Prints the median and the maximum of each, and their ratio.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "collect/sqlite_connection.h"
#include "rv4410.h"
#include "serve/serve_process.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr char kPassword[] = "secret";

// The query the API runs for a range, every row read as text.
size_t Direct(odu::collect::SqlConnection& db, const std::string& serial,
              int64_t from, int64_t to) {
  // Rows are counted in the callback and not kept, so the time covers the query and the stepping
  // through its rows, not storage. The limit of 20001 lies above the ring's 15000 records, so it
  // cuts nothing off here.
  size_t rows = 0;
  db.QueryEach(
      "SELECT unix_time, code0, code1, code2, code3, code4, code5, value0, "
      "value1, value2, value3, value4, relative_code FROM records WHERE "
      "serial = $1 AND unix_time >= $2 AND unix_time <= $3 ORDER BY "
      "unix_time, slot LIMIT $4",
      {serial, std::to_string(from), std::to_string(to), "20001"},
      [&](const odu::collect::SqlRow&) { ++rows; });
  return rows;
}

// Takes seconds and prints milliseconds: 0.0125 prints as 12.50. The list must not be empty, since
// the maximum is dereferenced; main runs at least one round.
void Report(const char* what, const std::vector<double>& s) {
  std::printf("%-28s median %8.2f ms   max %8.2f ms\n", what, Median(s) * 1e3,
              *std::max_element(s.begin(), s.end()) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char folder[] = "/tmp/odu-serve-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string dir = folder;
  // The temporary stream closes at the end of the statement, so the password is on disk before the
  // collector looks for it.
  std::ofstream(dir + "/password") << kPassword << '\n';

  odusim::Options o;
  o.password = kPassword;
  o.records = LogRingSize;
  odusim::Simulator unit(o);
  if (!unit.Start()) return 1;
  // Written after Start because the port is known only then. The name u0 is the one the API paths
  // below ask for.
  std::ofstream(dir + "/units.toml")
      << "[units.u0]\nhost = \"127.0.0.1:" << unit.telnetPort()
      << "\"\npassword_file = \"" << dir << "/password\"\n";
  const std::string file = dir + "/collect.sqlite";
  // system waits for the collector to exit, so the database is filled before the server and the
  // direct query open it.
  if (std::system(("'" + std::string(ODU_BINARY) + "' collect --config '" +
                   dir + "/units.toml' --db 'sqlite:" + file + "' 2>/dev/null")
                      .c_str()) != 0) {
    std::fprintf(stderr, "odu collect failed\n");
    return 1;
  }

  int status = 0;
  {
    // The inner block ends the server, the client and the database connection before the folder is
    // removed. Port 0 lets the system pick a free port, read back through port().
    odu::testing::ServeProcess serve(
        {"--db", "sqlite:" + file, "--listen", "127.0.0.1:0"},
        dir + "/serve.out");
    httplib::Client client("127.0.0.1", serve.port());
    client.set_read_timeout(30);
    httplib::Result summary = client.Get("/api/units/u0");
    if (!summary || summary->status != 200) {
      std::fprintf(stderr, "odu serve did not answer: %s\n",
                   serve.out().c_str());
      return 1;
    }
    const odu::testing::Json u = odu::testing::Json::parse(summary->body);
    // The query includes both ends, so the first and last times span every record.
    const int64_t from = u["records"]["first"], to = u["records"]["last"];
    const std::string serial = u["serial"];
    const std::string path =
        "/api/units/u0/records?from=" + std::to_string(from) +
        "&to=" + std::to_string(to);
    std::unique_ptr<odu::collect::SqlConnection> db =
        odu::collect::OpenSqliteReadOnly(file);

    std::vector<double> api, direct;
    size_t bytes = 0, rows = 0;
    for (int round = 0; round < rounds; ++round) {
      Clock::time_point begin = Clock::now();
      httplib::Result r = client.Get(path.c_str());
      // The clock stops before the status check. A failed request still counts in the figures but
      // makes the exit status 1.
      api.push_back(Seconds(Clock::now() - begin));
      if (!r || r->status != 200) status = 1;
      bytes = r ? r->body.size() : 0;
      begin = Clock::now();
      rows = Direct(*db, serial, from, to);
      direct.push_back(Seconds(Clock::now() - begin));
    }
    std::printf("one unit's range of %zu records, %d rounds, JSON %zu bytes\n",
                rows, rounds, bytes);
    Report("API (HTTP, JSON)", api);
    Report("same query on SQLite", direct);
    std::printf("API / direct (median)        %.1f\n",
                Median(api) / Median(direct));
  }
  (void)std::system(("rm -rf '" + dir + "'").c_str());
  return status;
}
