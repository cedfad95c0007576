/*
 * Turns the arguments of `odu collect` into either a collecting run or an export.
 * AddCollectCommand declares the options and, once they are parsed, stores the work in the
 * caller's action; no unit is visited and no record read before that action runs. It enters
 * RunCollect, which hands over to RunExport for --export, and otherwise picks the units, checks
 * that each has a password and leaves the visits to RunSchedule. One shared CollectOptions carries
 * the values from parsing to the action. Wrong input is thrown as UsageError, failed work as
 * ToolError.
 */
#include "collect_command.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "../failure.h"
#include "../format.h"
#include "export.h"
#include "scheduler.h"

namespace odu::collect {

namespace {

// An empty text means that the option was not given; defaults that depend on it are settled when
// the action runs. Setting all or csv changes nothing by itself, since empty units and a false
// ndjson already mean the same; the flags matter to the parser's exclusions.
struct CollectOptions {
  std::vector<std::string> units;
  bool all = false;
  std::string config;
  std::string db;
  int jobs = 8;
  std::string every;
  uint32_t chunk = 500;
  bool exporting = false;
  std::string from, to;
  bool csv = false;
  bool ndjson = false;
  std::string output;
};

// Without names the whole file is taken; with names, the units come in the order of the command
// line. An unknown name throws before any visit begins.
std::vector<UnitConfig> SelectUnits(const CollectOptions& o,
                                    const std::string& path) {
  std::vector<UnitConfig> all = ReadUnitsConfig(path);
  if (o.units.empty()) return all;
  std::vector<UnitConfig> chosen;
  for (const std::string& name : o.units) {
    auto found = std::find_if(all.begin(), all.end(), [&](const UnitConfig& u) {
      return u.name == name;
    });
    if (found == all.end()) throw UsageError(path + " has no unit " + name);
    chosen.push_back(*found);
  }
  return chosen;
}

// Host and process id, such as "host1:4242", so that two collectors on one machine differ. The
// last byte of the buffer is kept zero because gethostname need not terminate a name it cuts
// short. If the call fails the host part is empty.
std::string Collector() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return std::string(host) + ":" + std::to_string(::getpid());
}

// Only an absent option gives no bound. A text that does not parse throws, so a mistyped time
// cannot silently widen the export.
std::optional<int64_t> TimeOption(const std::string& text, const char* option) {
  if (text.empty()) return std::nullopt;
  const std::optional<int64_t> t = ParseTime(text);
  if (!t)
    throw UsageError(std::string(option) + " wants a UTC time such as " +
                     "2024-03-05T07:08:09Z, not " + text);
  return t;
}

void RunExport(const CollectOptions& o) {
  ExportFilter filter;
  filter.from = TimeOption(o.from, "--from");
  filter.to = TimeOption(o.to, "--to");
  // Names as the database knows them, without the units file: an export
  // also serves a database copied to another machine.
  filter.units = o.units;
  std::unique_ptr<Store> store = OpenStore(o.db);
  store->Migrate();
  const ExportFormat format =
      o.ndjson ? ExportFormat::kNdjson : ExportFormat::kCsv;
  if (o.output.empty() || o.output == "-") {
    ExportRecords(*store, filter, format, std::cout);
    // Output is buffered, so a full disk or a closed pipe may show only after the flush; the test
    // has to follow it.
    std::cout.flush();
    if (!std::cout) throw ToolError("cannot write to standard output");
    return;
  }
  // Written beside the file and renamed over it: a failed export leaves
  // the previous file as it was.
  const std::string temporary = o.output + ".new";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) throw ToolError("cannot write " + temporary);
  const size_t n = ExportRecords(*store, filter, format, out);
  // Closing writes out what is still buffered and sets the stream's error state if that fails. The
  // rename is tried only when the stream is still good.
  out.close();
  if (!out || std::rename(temporary.c_str(), o.output.c_str()) != 0)
    throw ToolError("cannot write " + o.output);
  std::cerr << "odu: " << n << " records written to " << o.output << '\n';
}

void RunCollect(const CollectOptions& o) {
  if (o.exporting) return RunExport(o);
  const std::string config =
      o.config.empty() ? DefaultUnitsConfigPath() : o.config;

  ScheduleOptions schedule;
  schedule.dbUrl = o.db;
  schedule.jobs = o.jobs;
  if (!o.every.empty()) {
    schedule.everyMs = ParseDurationMs(o.every);
    if (!schedule.everyMs)
      throw UsageError(
          "--every wants a duration such as 30s, 10m or 1h, "
          "not " +
          o.every);
  }
  const std::vector<UnitConfig> units = SelectUnits(o, config);
  if (units.empty()) throw UsageError(config + " names no units");
  if (const char* env = std::getenv("ODU_PASSWORD"))
    schedule.visit.password = env;
  // Checked for all units before the first visit, so that a missing password ends the command at
  // once and not in the middle of a round. An ODU_PASSWORD that is set but empty counts as not
  // set.
  for (const UnitConfig& u : units)
    if (u.passwordFile.empty() && schedule.visit.password.empty())
      throw UsageError(config + ": unit " + u.name +
                       " has no password_file, and ODU_PASSWORD is not set");
  schedule.visit.collector = Collector();
  schedule.visit.chunk = o.chunk;
  const int status = RunSchedule(units, schedule);
  if (status != 0)
    throw ToolError("not every unit was collected (see the lines above)");
}

}  // namespace

// The parser writes into the options after this function has returned, and the action reads them
// later still. Both lambdas therefore hold the shared pointer, which keeps the options alive.
void AddCollectCommand(CLI::App& app, std::function<void()>& action) {
  auto o = std::make_shared<CollectOptions>();
  // Set before the options are declared, because the help text of --db quotes it.
  o->db = DefaultDatabaseUrl();
  auto* c = app.add_subcommand(
      "collect", kCollectSummary);
  auto* units = c->add_option("--units", o->units,
                              "only these units (names, comma-separated)")
                    ->delimiter(',');
  auto* all = c->add_flag("--all", o->all, "every unit of the file (default)");
  units->excludes(all);
  c->add_option("--config", o->config,
                "units file (default: $XDG_CONFIG_HOME/odu/units.toml)");
  c->add_option("--db", o->db,
                "sqlite:PATH or postgresql://... (default: " + o->db + ")");
  c->add_option("--jobs", o->jobs, "units visited at once (default 8)")
      ->check(CLI::Range(1, 256));
  c->add_option("--every", o->every,
                "run as a service: a round of visits every DURATION (30s, "
                "10m, 1h); SIGTERM stops it");
  c->add_option("--chunk", o->chunk, "records per request")
      ->check(CLI::Range(1, LogRingSize));
  auto* exporting = c->add_flag(
      "--export", o->exporting,
      "write stored records (columns of `odu log --converted` after unit "
      "and serial), oldest first");
  auto* from = c->add_option("--from", o->from,
                             "with --export: records from this UTC time on");
  auto* to =
      c->add_option("--to", o->to, "with --export: records up to this time");
  auto* csv = c->add_flag("--csv", o->csv, "with --export: CSV (default)");
  auto* ndjson = c->add_flag("--ndjson", o->ndjson,
                             "with --export: one JSON object a line");
  auto* output =
      c->add_option("-o,--output", o->output, "with --export: write to FILE");
  csv->excludes(ndjson);
  // Without this, a collecting run would accept these options and ignore them.
  for (CLI::Option* only : {from, to, csv, ndjson, output})
    only->needs(exporting);
  // The action is captured by reference and must outlive parsing; the callback only fills it, and
  // the caller decides when it runs.
  c->callback([&action, o] { action = [o] { RunCollect(*o); }; });
}

}  // namespace odu::collect
