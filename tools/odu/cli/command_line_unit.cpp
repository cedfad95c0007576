// The commands over the unit's memory words: calibration, user text,
// firmware.
#include <memory>

#include "command_line.h"
#include "command_runs.h"

namespace odu {

namespace {

// `output` stays empty without -o, and RunSensorsGet gets it either way. The JSON written with -o
// has the form that `sensors set --file` and `convert --sensors` take.
void AddSensorsGet(CLI::App& sensors, const CommandSink& sink) {
  auto output = std::make_shared<std::string>();
  auto* get = sensors.add_subcommand("get", "read the records");
  get->add_option("-o,--output", *output,
                  "write them to FILE as JSON (for set --file)")
      ->type_name("FILE");
  get->callback(sink.Runs(
      [output](const GlobalOptions& g) { RunSensorsGet(g, *output); }));
}

// Serves two uses, a whole file of records or single fields of one channel, and hands both to
// RunSensorsSet in one SensorEdit. The fields are optionals so that a value of zero differs from
// an absent one: --offset 0 stores 0, while no --offset leaves the field empty and the run can see
// that it was not given.
void AddSensorsSet(CLI::App& sensors, const CommandSink& sink) {
  auto edit = std::make_shared<SensorEdit>();
  auto* set = sensors.add_subcommand(
      "set",
      "write records from a JSON file, or change fields of one record; "
      "checksums are recomputed (asks first; --yes)");
  set->add_option("--file", edit->file,
                  "six records as `sensors get -o` writes them")
      ->type_name("FILE");
  // Channels count from 0, so the six records are 0 to 5.
  set->add_option("--channel", edit->channel, "record to change")
      ->type_name("N")
      ->check(CLI::Range(0, 5));
  set->add_option("--range-low", edit->rangeLow, "value of code 0")
      ->type_name("VALUE");
  set->add_option("--range-high", edit->rangeHigh, "value of code 4096")
      ->type_name("VALUE");
  set->add_option("--offset", edit->offset, "additive adjustment")
      ->type_name("VALUE");
  set->add_option("--gain", edit->gain, "factor of the adjustment")
      ->type_name("VALUE");
  // The bounds are unsigned to match the uint32_t field. The largest code is 4095, one below the
  // 4096 at which --range-high is defined.
  set->add_option("--zero-code", edit->zeroCode, "code subtracted on channel 5")
      ->type_name("CODE")
      ->check(CLI::Range(0u, 4095u));
  set->callback(
      sink.Runs([edit](const GlobalOptions& g) { RunSensorsSet(g, *edit); }));
}

void AddSensorsDefault(CLI::App& sensors, const CommandSink& sink) {
  // An empty optional stands for all channels. A plain int would need a special number for that,
  // since 0 is a real channel.
  auto channel = std::make_shared<std::optional<int>>();
  auto* fill = sensors.add_subcommand(
      "default",
      "write the factory record of one channel, or of all (asks first; "
      "--yes)");
  fill->add_option("--channel", *channel, "only this channel")
      ->type_name("N")
      ->check(CLI::Range(0, 5));
  fill->callback(sink.Runs(
      [channel](const GlobalOptions& g) { RunSensorsDefault(g, *channel); }));
}

// The first word goes to `channel` and the rest to `values`, because positionals fill in the order
// they are declared. For example, `adjust 5 2050 2048` gives channel 5 and the values 2050
// (observed) and 2048 (reference).
void AddSensorsAdjust(CLI::App& sensors, const CommandSink& sink) {
  struct State {
    int channel = 0;
    std::vector<float> values{};
    bool dryRun = false;
  };
  auto s = std::make_shared<State>();
  auto* adjust = sensors.add_subcommand(
      "adjust",
      "two-point adjustment of one channel, written to the unit.\n"
      "Channels 0, 2, 3, 4: X1 X2 Y1 Y2 (two readings, then the reference "
      "values they should give). Channel 1: X1 X2 Y1 Y2 T (T: temperature "
      "in degrees Celsius at calibration). Channel 5: OBSERVED REFERENCE "
      "(the raw code seen and the code it should give). Equal readings, or "
      "values whose fit is no number, are refused before anything is "
      "sent; asks first (--yes) unless --dry-run.");
  adjust->add_option("channel", s->channel, "channel 0 to 5")
      ->type_name("CHANNEL")
      ->required()
      ->check(CLI::Range(0, 5));
  // A vector takes as many values as are given, since the number depends on the channel: two for
  // channel 5, five for channel 1, four for the others. The parser asks only for at least one.
  adjust->add_option("values", s->values, "the channel's values")
      ->type_name("VALUE")
      ->required();
  // Reaches the run as a plain bool next to the values, so a dry run goes through the same parsing
  // and checks as a real one.
  adjust->add_flag("--dry-run", s->dryRun,
                   "show the fitted record without writing it");
  adjust->callback(sink.Runs([s](const GlobalOptions& g) {
    RunSensorsAdjust(g, s->channel, s->values, s->dryRun);
  }));
}

}  // namespace

void AddSensorsCommand(CLI::App& app, const CommandSink& sink) {
  auto* sensors = app.add_subcommand("sensors", "the six calibration records");
  // At most one of the four subcommands a run, and a bare `odu sensors` still parses.
  sensors->require_subcommand(0, 1);
  // One test covers the whole command: once `sensors` is named, all four subcommands are built,
  // whichever of them follows.
  if (!sink.Fills(*sensors)) return;
  AddSensorsGet(*sensors, sink);
  AddSensorsSet(*sensors, sink);
  AddSensorsDefault(*sensors, sink);
  AddSensorsAdjust(*sensors, sink);
}

// Both subcommands share one State, kept alive by the lambdas of either. Only one of them can run,
// and each reads only its own fields.
void AddTextCommand(CLI::App& app, const CommandSink& sink) {
  struct State {
    std::string textOutput{};
    std::optional<std::string> textValue{};
    std::string textFile{};
  };
  auto s = std::make_shared<State>();
  auto* text = app.add_subcommand("text", "the unit's user text");
  text->require_subcommand(0, 1);
  if (!sink.Fills(*text)) return;
  auto* textGet = text->add_subcommand("get", "read the text");
  textGet->add_option("-o,--output", s->textOutput, "write it to FILE")
      ->type_name("FILE");
  textGet->callback(
      sink.Runs([s](const GlobalOptions& g) { RunTextGet(g, s->textOutput); }));
  auto* textSet =
      text->add_subcommand("set", "replace the text (at most 7168 bytes)");
  // The optional stays empty when no text is given, which lets RunTextSet see that --file may be
  // the source. Both are passed on as they were typed.
  textSet->add_option("text", s->textValue, "the new text")->type_name("TEXT");
  textSet
      ->add_option("--file", s->textFile,
                   "take the text from FILE (- for stdin)")
      ->type_name("FILE");
  textSet->callback(sink.Runs([s](const GlobalOptions& g) {
    RunTextSet(g, s->textValue, s->textFile);
  }));
}

// check and update each have a positional called `file`, bound to separate fields so that neither
// callback depends on the other's argument. An image is required by both, so leaving it out is a
// parse error and no run starts.
void AddFirmwareCommand(CLI::App& app, const CommandSink& sink) {
  struct State {
    std::string checkFile{};
    std::string updateFile{};
  };
  auto s = std::make_shared<State>();
  auto* firmware = app.add_subcommand("firmware", "firmware images");
  firmware->require_subcommand(0, 1);
  if (!sink.Fills(*firmware)) return;
  auto* firmwareCheck = firmware->add_subcommand(
      "check", "validate an image file (no unit needed)");
  firmwareCheck->add_option("file", s->checkFile, "image file")
      ->type_name("FILE")
      ->required();
  firmwareCheck->callback(sink.Runs(
      [s](const GlobalOptions& g) { RunFirmwareCheck(g, s->checkFile); }));
  auto* firmwareUpdate = firmware->add_subcommand(
      "update",
      "upload an image by FTP and install it (network only; asks first; "
      "--yes)");
  firmwareUpdate->add_option("file", s->updateFile, "image file")
      ->type_name("FILE")
      ->required();
  firmwareUpdate->callback(sink.Runs(
      [s](const GlobalOptions& g) { RunFirmwareUpdate(g, s->updateFile); }));
  // Takes no argument: what is written does not come from a file named by the user.
  firmware
      ->add_subcommand("fill-defaults",
                       "reset the unit and fill its memory with defaults "
                       "(takes two minutes on a terminal; asks first; --yes)")
      ->callback(
          sink.Runs([s](const GlobalOptions& g) { RunFirmwareFill(g); }));
}

}  // namespace odu
