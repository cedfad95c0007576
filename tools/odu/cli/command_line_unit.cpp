// The commands over the unit's memory words: calibration, user text,
// firmware.
#include <memory>

#include "command_line.h"
#include "command_runs.h"

namespace odu {

void AddSensorsCommand(CLI::App& app, const CommandSink& sink) {
  struct State {
    std::string sensorsOutput{};
    SensorEdit edit{};
    std::optional<int> defaultChannel{};
    int adjustChannel = 0;
    std::vector<float> adjustValues{};
    bool adjustDry = false;
  };
  auto s = std::make_shared<State>();
  auto* sensors = app.add_subcommand("sensors", "the six calibration records");
  sensors->require_subcommand(0, 1);
  auto* sensorsGet = sensors->add_subcommand("get", "read the records");
  sensorsGet
      ->add_option("-o,--output", s->sensorsOutput,
                   "write them to FILE as JSON (for set --file)")
      ->type_name("FILE");
  sensorsGet->callback(sink.Runs(
      [s](const GlobalOptions& g) { RunSensorsGet(g, s->sensorsOutput); }));

  auto* sensorsSet = sensors->add_subcommand(
      "set",
      "write records from a JSON file, or change fields of one record; "
      "checksums are recomputed (asks first; --yes)");
  sensorsSet
      ->add_option("--file", s->edit.file,
                   "six records as `sensors get -o` writes them")
      ->type_name("FILE");
  sensorsSet->add_option("--channel", s->edit.channel, "record to change")
      ->type_name("N")
      ->check(CLI::Range(0, 5));
  sensorsSet->add_option("--range-low", s->edit.rangeLow, "value of code 0")
      ->type_name("VALUE");
  sensorsSet
      ->add_option("--range-high", s->edit.rangeHigh, "value of code 4096")
      ->type_name("VALUE");
  sensorsSet->add_option("--offset", s->edit.offset, "additive adjustment")
      ->type_name("VALUE");
  sensorsSet->add_option("--gain", s->edit.gain, "factor of the adjustment")
      ->type_name("VALUE");
  sensorsSet
      ->add_option("--zero-code", s->edit.zeroCode,
                   "code subtracted on channel 5")
      ->type_name("CODE")
      ->check(CLI::Range(0u, 4095u));
  sensorsSet->callback(
      sink.Runs([s](const GlobalOptions& g) { RunSensorsSet(g, s->edit); }));

  auto* sensorsDefault = sensors->add_subcommand(
      "default",
      "write the factory record of one channel, or of all (asks first; "
      "--yes)");
  sensorsDefault
      ->add_option("--channel", s->defaultChannel, "only this channel")
      ->type_name("N")
      ->check(CLI::Range(0, 5));
  sensorsDefault->callback(sink.Runs([s](const GlobalOptions& g) {
    RunSensorsDefault(g, s->defaultChannel);
  }));

  auto* sensorsAdjust = sensors->add_subcommand(
      "adjust",
      "two-point adjustment of one channel, written to the unit.\n"
      "Channels 0, 2, 3, 4: X1 X2 Y1 Y2 (two readings, then the reference "
      "values they should give). Channel 1: X1 X2 Y1 Y2 T (T: temperature "
      "in degrees Celsius at calibration). Channel 5: OBSERVED REFERENCE "
      "(the raw code seen and the code it should give). Equal readings, or "
      "values whose fit is no number, are refused before anything is "
      "sent; asks first (--yes) unless --dry-run.");
  sensorsAdjust->add_option("channel", s->adjustChannel, "channel 0 to 5")
      ->type_name("CHANNEL")
      ->required()
      ->check(CLI::Range(0, 5));
  sensorsAdjust->add_option("values", s->adjustValues, "the channel's values")
      ->type_name("VALUE")
      ->required();
  sensorsAdjust->add_flag("--dry-run", s->adjustDry,
                          "show the fitted record without writing it");
  sensorsAdjust->callback(sink.Runs([s](const GlobalOptions& g) {
    RunSensorsAdjust(g, s->adjustChannel, s->adjustValues, s->adjustDry);
  }));
}

void AddTextCommand(CLI::App& app, const CommandSink& sink) {
  struct State {
    std::string textOutput{};
    std::optional<std::string> textValue{};
    std::string textFile{};
  };
  auto s = std::make_shared<State>();
  auto* text = app.add_subcommand("text", "the unit's user text");
  text->require_subcommand(0, 1);
  auto* textGet = text->add_subcommand("get", "read the text");
  textGet->add_option("-o,--output", s->textOutput, "write it to FILE")
      ->type_name("FILE");
  textGet->callback(
      sink.Runs([s](const GlobalOptions& g) { RunTextGet(g, s->textOutput); }));
  auto* textSet =
      text->add_subcommand("set", "replace the text (at most 7168 bytes)");
  textSet->add_option("text", s->textValue, "the new text")->type_name("TEXT");
  textSet
      ->add_option("--file", s->textFile,
                   "take the text from FILE (- for stdin)")
      ->type_name("FILE");
  textSet->callback(sink.Runs([s](const GlobalOptions& g) {
    RunTextSet(g, s->textValue, s->textFile);
  }));
}

void AddFirmwareCommand(CLI::App& app, const CommandSink& sink) {
  struct State {
    std::string checkFile{};
    std::string updateFile{};
  };
  auto s = std::make_shared<State>();
  auto* firmware = app.add_subcommand("firmware", "firmware images");
  firmware->require_subcommand(0, 1);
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
  firmware
      ->add_subcommand("fill-defaults",
                       "reset the unit and fill its memory with defaults "
                       "(takes two minutes on a terminal; asks first; --yes)")
      ->callback(
          sink.Runs([s](const GlobalOptions& g) { RunFirmwareFill(g); }));
}

}  // namespace odu
