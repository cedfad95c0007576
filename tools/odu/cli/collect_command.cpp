// `odu collect`: its command line. The run is the fleet module's.
#include <memory>

#include "command_line.h"
#include "fleet_files.h"
#include "fleet_module.h"
#include "rv4410.h"

namespace odu {

// Parsing writes into the fields of `o`, so they live on the heap, held by the lambdas that need
// them. The action is set here and not through sink.Runs, because this run takes no global
// options.
void AddCollectCommand(CLI::App& app, Action& action, const CommandSink& sink) {
  auto* c = app.add_subcommand("collect", kCollectSummary);
  // The match is against the words of the command line, so a file that happens to be called
  // collect merely builds options that go unused.
  if (!sink.Fills(*c)) return;
  auto o = std::make_shared<fleet::CollectOptions>();
  // Set before the options are built: the help of --db quotes this value, and it stays in force
  // when --db is absent.
  o->db = DefaultDatabaseUrl();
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
  // needs works one way: --from without --export is a parse error, while --export alone is fine.
  for (CLI::Option* only : {from, to, csv, ndjson, output})
    only->needs(exporting);
  // Parsing runs the outer lambda, which only stores the inner one. `action` is held by reference
  // and must outlive the parse, while the copied pointer keeps the options alive until the run.
  c->callback([&action, o] {
    action = [o] {
      fleet::Outcome outcome;
      FleetCommands().collect(*o, &outcome);
      RaiseOutcome(outcome);
    };
  });
}

}  // namespace odu
