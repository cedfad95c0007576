// The commands that read the unit's status, log and measurements, and
// `convert`, which converts without one.
#include <memory>

#include "command_line.h"
#include "command_runs.h"

namespace odu {

// Nothing to fill in here: what shapes the output, such as --json and --show-secrets, comes with
// the global options.
void AddStatusCommand(CLI::App& app, const CommandSink& sink) {
  app.add_subcommand("status", "the unit's identity, settings and log ring")
      ->callback(sink.Runs([](const GlobalOptions& g) { RunStatus(g); }));
}

// The options offer three ways to choose records (a range, the newest N, those since the last run)
// and three output formats. The exclusions below let at most one of each through, so RunLog never
// gets two at once.
void AddLogCommand(CLI::App& app, const CommandSink& sink) {
  auto o = std::make_shared<LogOptions>();
  auto* log = app.add_subcommand(
      "log",
      "logged records: the whole ring by default, oldest first; a range, "
      "the newest N, or only those logged since the last --new run");
  if (!sink.Fills(*log)) return;
  // Slots count from 0, so the last one is LogRingSize - 1, while a count may be the full
  // LogRingSize: the whole ring is --start 0 with --count LogRingSize.
  auto* start = log->add_option("--start", o->start,
                                "first ring slot of a range (with --count)")
                    ->type_name("SLOT")
                    ->check(CLI::Range(0, LogRingSize - 1));
  auto* count =
      log->add_option("--count", o->count, "number of records of the range")
          ->type_name("N")
          ->check(CLI::Range(0, LogRingSize));
  // needs works one way, so it takes both lines to make either option without the other a parse
  // error.
  start->needs(count);
  count->needs(start);
  auto* last = log->add_option("--last", o->last, "the newest N records")
                   ->type_name("N")
                   ->check(CLI::Range(0, LogRingSize));
  auto* incremental = log->add_flag(
      "--new", o->incremental,
      "only records logged since the last run with this --state file");
  auto* state =
      log->add_option("--state", o->statePath,
                      "file where --new remembers the last record it delivered")
          ->type_name("FILE");
  // Tied both ways as well: --new has nothing to compare with unless a state file is named, and a
  // state file has no use without --new.
  incremental->needs(state);
  state->needs(incremental);
  // --count needs no exclusion of its own. It requires --start, which is already barred from going
  // with --last or --new.
  last->excludes(start)->excludes(incremental);
  incremental->excludes(start);
  log->add_flag("--converted", o->converted,
                "engineering values, with the unit's own calibration");
  auto* csv = log->add_flag("--csv", o->csv, "CSV output");
  // After the word `log`, --json is this flag and sets o->json. The global --json, given before
  // the command, sets g.json instead, and RunLog receives both.
  auto* json = log->add_flag("--json", o->json, "JSON output");
  auto* ndjson = log->add_flag("--ndjson", o->ndjson,
                               "one JSON object a line (JSON lines)");
  // An exclusion holds in both directions, so three pairs cover the three formats. Giving none of
  // them is allowed and leaves all three fields false.
  csv->excludes(json)->excludes(ndjson);
  json->excludes(ndjson);
  log->add_option("-o,--output", o->output,
                  "write to FILE instead of standard output")
      ->type_name("FILE");
  log->add_flag("--append", o->append,
                "add to the -o FILE (CSV or NDJSON) without a second header");
  // Without the option chunk stays 0, which means adaptive. The check applies only to a value that
  // is given, so the default passes although 0 lies outside the range.
  log->add_option("--chunk", o->chunk,
                  "records per request; by default it adapts so the "
                  "progress moves at least once a second")
      ->type_name("N")
      ->check(CLI::Range(1, LogRingSize));
  // The lambda holds a copy of the pointer, which keeps the options alive after this function
  // returns.
  log->callback(sink.Runs([o](const GlobalOptions& g) { RunLog(g, *o); }));
}

// The flag is stored on the heap because parsing writes to it after this function has returned; a
// plain local would be gone by then.
void AddMeasureCommand(CLI::App& app, const CommandSink& sink) {
  struct State {
    bool measureRaw = false;
  };
  auto s = std::make_shared<State>();
  auto* measure =
      app.add_subcommand("measure",
                         "take one measurement now, converted with the unit's "
                         "calibration");
  if (!sink.Fills(*measure)) return;
  measure->add_flag("--raw", s->measureRaw, "raw codes only");
  measure->callback(
      sink.Runs([s](const GlobalOptions& g) { RunMeasure(g, s->measureRaw); }));
}

void AddWatchCommand(CLI::App& app, const CommandSink& sink) {
  auto o = std::make_shared<WatchOptions>();
  auto* watchCommand = app.add_subcommand(
      "watch",
      "measure once a period in one session and show the converted values "
      "(live on a terminal, a line each otherwise) until Ctrl-C");
  if (!sink.Fills(*watchCommand)) return;
  // capture_default_str copies the present value, 5 from WatchOptions, into the help, so it must
  // run while the field still holds its default.
  watchCommand
      ->add_option("--every", o->everySeconds, "seconds between measurements")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(CLI::Range(0.05, 86400.0));
  watchCommand
      ->add_option("--csv", o->csv,
                   "also append each measurement to FILE as CSV")
      ->type_name("FILE");
  // No range check, because 0 is a valid value: it is the default and sets no limit.
  watchCommand->add_option("--count", o->count, "stop after N measurements")
      ->type_name("N");
  watchCommand->callback(
      sink.Runs([o](const GlobalOptions& g) { RunWatch(g, *o); }));
}

// The global options are passed on although no unit is involved, because they also carry settings
// of the output.
void AddConvertCommand(CLI::App& app, const CommandSink& sink) {
  auto o = std::make_shared<ConvertOptions>();
  auto* convertCommand = app.add_subcommand(
      "convert",
      "raw records from a CSV file (as `log --csv` writes it) to "
      "engineering values, without a unit");
  if (!sink.Fills(*convertCommand)) return;
  // A name without dashes makes this a positional argument, and a command line that lacks it fails
  // in parsing.
  convertCommand->add_option("input", o->input, "CSV file, - for stdin")
      ->type_name("FILE")
      ->required();
  convertCommand
      ->add_option("--sensors", o->sensorsFile,
                   "calibration as `sensors get -o` writes it (default: "
                   "factory records)")
      ->type_name("FILE");
  auto* convertCsv = convertCommand->add_flag("--csv", o->csv, "CSV output");
  auto* convertJson =
      convertCommand->add_flag("--json", o->json, "JSON output");
  auto* convertNdjson = convertCommand->add_flag(
      "--ndjson", o->ndjson, "one JSON object a line (JSON lines)");
  // At most one format, by the same three pairs as in `log`.
  convertCsv->excludes(convertJson)->excludes(convertNdjson);
  convertJson->excludes(convertNdjson);
  convertCommand
      ->add_option("-o,--output", o->output,
                   "write to FILE instead of standard output")
      ->type_name("FILE");
  convertCommand->callback(
      sink.Runs([o](const GlobalOptions& g) { RunConvert(g, *o); }));
}

}  // namespace odu
