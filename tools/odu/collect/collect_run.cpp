#include "collect_run.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "export.h"
#include "failure.h"
#include "format.h"
#include "scheduler.h"

namespace odu::collect {

namespace {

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

std::string Collector() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return std::string(host) + ":" + std::to_string(::getpid());
}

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
  out.close();
  if (!out || std::rename(temporary.c_str(), o.output.c_str()) != 0)
    throw ToolError("cannot write " + o.output);
  std::cerr << "odu: " << n << " records written to " << o.output << '\n';
}

}  // namespace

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

}  // namespace odu::collect
