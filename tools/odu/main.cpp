// odu: administer a unit from the command line through the library's
// public interface.
#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>

#include "base/result_codes.h"
#include "collect/collect_command.h"
#include "commands.h"
#include "completion_table.h"
#include "failure.h"
#include "terminal.h"
#include "serve/serve_command.h"

namespace odu {

namespace {

constexpr char kDescription[] =
    "Administer a measuring unit over its console (Telnet or USB).\n"
    "The console password comes from --password-file, ODU_PASSWORD or a "
    "prompt on the terminal; it is never taken from the command line.";

constexpr char kFooter[] =
    "Exit status: 0 on success, 1 when the unit or the library reports a "
    "failure (its code, name and meaning go to stderr), 2 for a command "
    "line that cannot be used.";

// A group of commands named without one of its members. The parser is
// told that a command is optional so that a mistyped one is named as
// unexpected rather than reported as missing.
std::string MissingCommand(CLI::App& app) {
  CLI::App* at = &app;
  std::string path = "odu";
  while (!at->get_subcommands().empty()) {
    at = at->get_subcommands().front();
    path += " " + at->get_name();
  }
  std::string names;
  for (CLI::App* sub : at->get_subcommands([](CLI::App*) { return true; }))
    names += (names.empty() ? "" : ", ") + sub->get_name();
  return path + " needs a command: " + names;
}

int Run(int argc, char** argv) {
  GlobalOptions g;
  std::function<void()> action;

  CLI::App app(kDescription, "odu");
  app.footer(kFooter);
  app.require_subcommand(0, 1);
  app.fallthrough();
  app.set_version_flag("--version", ODU_TOOL_VERSION);
  AddCompletionTableFlag(app);

  auto* where = app.add_option_group("connection", "Which unit, and how");
  auto* host =
      where->add_option("--host", g.host,
                        "the unit's host name or IPv4 address, optionally "
                        "with :PORT");
  auto* usb = where->add_flag("--usb", g.usb,
                              "the unit on its USB serial port "
                              "(ODU_SERIAL_PORT names one directly)");
  host->excludes(usb);
  where
      ->add_option("--port", g.port,
                   "TCP port of the console (else ODU_TELNET_PORT, else 23)")
      ->check(CLI::Range(1, 65535));
  where
      ->add_option("--timeout", g.timeoutMs,
                   "bound in ms on each wait for the unit (ODU_TIMEOUT_MS)")
      ->check(CLI::Range(1, 86400000));
  where->add_option("--password-file", g.passwordFile,
                    "file whose first line is the console password");
  app.add_flag("--json", g.json, "JSON output for scripts");
  app.add_flag("--show-secrets", g.showSecrets,
               "show the unit's console password in status output");
  app.add_option("--trace", g.trace,
                 "append a console transcript to FILE, secrets masked "
                 "(sets ODU_TRACE)");

  // status
  app.add_subcommand("status", "the unit's identity, settings and log ring")
      ->callback([&] { action = [&] { RunStatus(g); }; });

  // log
  LogOptions logOptions;
  auto* log = app.add_subcommand(
      "log",
      "logged records: the whole ring by default, oldest first; a range, "
      "the newest N, or only those logged since the last --new run");
  auto* start = log->add_option("--start", logOptions.start,
                                "first ring slot of a range (with --count)")
                    ->check(CLI::Range(0, LogRingSize - 1));
  auto* count = log->add_option("--count", logOptions.count,
                                "number of records of the range")
                    ->check(CLI::Range(0, LogRingSize));
  start->needs(count);
  count->needs(start);
  auto* last =
      log->add_option("--last", logOptions.last, "the newest N records")
          ->check(CLI::Range(0, LogRingSize));
  auto* incremental = log->add_flag(
      "--new", logOptions.incremental,
      "only records logged since the last run with this --state file");
  auto* state = log->add_option(
      "--state", logOptions.statePath,
      "file where --new remembers the last record it delivered");
  incremental->needs(state);
  state->needs(incremental);
  last->excludes(start)->excludes(incremental);
  incremental->excludes(start);
  log->add_flag("--converted", logOptions.converted,
                "engineering values, with the unit's own calibration");
  auto* csv = log->add_flag("--csv", logOptions.csv, "CSV output");
  auto* json = log->add_flag("--json", logOptions.json, "JSON output");
  csv->excludes(json);
  log->add_option("-o,--output", logOptions.output,
                  "write to FILE instead of standard output");
  log->add_option("--chunk", logOptions.chunk, "records per request")
      ->check(CLI::Range(1, LogRingSize));
  log->callback([&] { action = [&] { RunLog(g, logOptions); }; });

  // measure
  bool measureRaw = false;
  auto* measure =
      app.add_subcommand("measure",
                         "take one measurement now, converted with the unit's "
                         "calibration");
  measure->add_flag("--raw", measureRaw, "raw codes only");
  measure->callback([&] { action = [&] { RunMeasure(g, measureRaw); }; });

  // sensors
  auto* sensors = app.add_subcommand("sensors", "the six calibration records");
  sensors->require_subcommand(0, 1);
  std::string sensorsOutput;
  auto* sensorsGet = sensors->add_subcommand("get", "read the records");
  sensorsGet->add_option("-o,--output", sensorsOutput,
                         "write them to FILE as JSON (for set --file)");
  sensorsGet->callback(
      [&] { action = [&] { RunSensorsGet(g, sensorsOutput); }; });

  SensorEdit edit;
  auto* sensorsSet = sensors->add_subcommand(
      "set",
      "write records from a JSON file, or change fields of one record; "
      "checksums are recomputed");
  sensorsSet->add_option("--file", edit.file,
                         "six records as `sensors get -o` writes them");
  sensorsSet->add_option("--channel", edit.channel, "record to change")
      ->check(CLI::Range(0, 5));
  sensorsSet->add_option("--range-low", edit.rangeLow, "value of code 0");
  sensorsSet->add_option("--range-high", edit.rangeHigh, "value of code 4096");
  sensorsSet->add_option("--offset", edit.offset, "additive adjustment");
  sensorsSet->add_option("--gain", edit.gain, "factor of the adjustment");
  sensorsSet
      ->add_option("--zero-code", edit.zeroCode, "code subtracted on channel 5")
      ->check(CLI::Range(0u, 4095u));
  sensorsSet->callback([&] { action = [&] { RunSensorsSet(g, edit); }; });

  std::optional<int> defaultChannel;
  auto* sensorsDefault = sensors->add_subcommand(
      "default", "write the factory record of one channel, or of all");
  sensorsDefault->add_option("--channel", defaultChannel, "only this channel")
      ->check(CLI::Range(0, 5));
  sensorsDefault->callback(
      [&] { action = [&] { RunSensorsDefault(g, defaultChannel); }; });

  int adjustChannel = 0;
  std::vector<float> adjustValues;
  bool adjustDry = false;
  auto* sensorsAdjust = sensors->add_subcommand(
      "adjust",
      "two-point adjustment of one channel, written to the unit.\n"
      "Channels 0, 2, 3, 4: X1 X2 Y1 Y2 (two readings, then the reference "
      "values they should give). Channel 1: X1 X2 Y1 Y2 T (T: temperature "
      "in degrees Celsius at calibration). Channel 5: OBSERVED REFERENCE "
      "(the raw code seen and the code it should give).");
  sensorsAdjust->add_option("channel", adjustChannel, "channel 0 to 5")
      ->required()
      ->check(CLI::Range(0, 5));
  sensorsAdjust->add_option("values", adjustValues, "the channel's values")
      ->required();
  sensorsAdjust->add_flag("--dry-run", adjustDry,
                          "show the fitted record without writing it");
  sensorsAdjust->callback([&] {
    action = [&] {
      RunSensorsAdjust(g, adjustChannel, adjustValues, adjustDry);
    };
  });

  // text
  auto* text = app.add_subcommand("text", "the unit's user text");
  text->require_subcommand(0, 1);
  std::string textOutput;
  auto* textGet = text->add_subcommand("get", "read the text");
  textGet->add_option("-o,--output", textOutput, "write it to FILE");
  textGet->callback([&] { action = [&] { RunTextGet(g, textOutput); }; });
  std::optional<std::string> textValue;
  std::string textFile;
  auto* textSet =
      text->add_subcommand("set", "replace the text (at most 7168 bytes)");
  textSet->add_option("text", textValue, "the new text");
  textSet->add_option("--file", textFile,
                      "take the text from FILE (- for stdin)");
  textSet->callback(
      [&] { action = [&] { RunTextSet(g, textValue, textFile); }; });

  // set
  auto* set = app.add_subcommand("set", "change one setting of the unit");
  set->require_subcommand(0, 1);
  std::string ipAddress, ipMask, ipGateway;
  bool ipDhcp = false;
  auto* setIp = set->add_subcommand("ip", "network address, mask, gateway");
  setIp->add_option("address", ipAddress, "IPv4 address")->required();
  setIp->add_option("mask", ipMask, "subnet mask")->required();
  setIp->add_option("gateway", ipGateway, "default gateway")->required();
  setIp->add_flag("--dhcp", ipDhcp, "let the unit use DHCP");
  setIp->callback([&] {
    action = [&] { RunSetIp(g, ipAddress, ipMask, ipGateway, ipDhcp); };
  });
  std::string newPasswordFile;
  auto* setPassword = set->add_subcommand(
      "password",
      "the console password: asked twice on the terminal, or the first "
      "line of --file");
  setPassword->add_option("--file", newPasswordFile,
                          "file whose first line is the new password");
  setPassword->callback(
      [&] { action = [&] { RunSetPassword(g, newPasswordFile); }; });
  std::string ntpServer;
  auto* setNtp = set->add_subcommand(
      "ntp", "time server address (an empty text clears it)");
  setNtp->add_option("server", ntpServer, "address or name")->required();
  setNtp->callback([&] { action = [&] { RunSetNtp(g, ntpServer); }; });
  uint32_t period = 0;
  auto* setPeriod = set->add_subcommand("period", "seconds between records");
  setPeriod->add_option("seconds", period, "the period")->required();
  setPeriod->callback([&] { action = [&] { RunSetPeriod(g, period); }; });
  std::string mode, pfail, fan;
  auto* setMode = set->add_subcommand(
      "mode", "logging mode: L (the ring overwrites) or S (stops when full)");
  setMode->add_option("mode", mode, "L or S")
      ->required()
      ->check(CLI::IsMember({"L", "S"}, CLI::ignore_case));
  setMode->callback([&] { action = [&] { RunSetMode(g, mode); }; });
  auto* setPfail = set->add_subcommand(
      "pfail", "after a power failure: C (continue) or H (halt)");
  setPfail->add_option("pfail", pfail, "C or H")
      ->required()
      ->check(CLI::IsMember({"C", "H"}, CLI::ignore_case));
  setPfail->callback([&] { action = [&] { RunSetPfail(g, pfail); }; });
  auto* setFan = set->add_subcommand("fan", "fan control: H, R or A");
  setFan->add_option("fan", fan, "H, R or A")
      ->required()
      ->check(CLI::IsMember({"H", "R", "A"}, CLI::ignore_case));
  setFan->callback([&] { action = [&] { RunSetFan(g, fan); }; });
  std::string when;
  auto* setTime = set->add_subcommand(
      "time",
      "the unit's clock: now, seconds since 1970, or a UTC time "
      "such as 2024-03-05T07:08:09Z");
  setTime->add_option("when", when, "now, seconds or a UTC time")->required();
  setTime->callback([&] { action = [&] { RunSetTime(g, when); }; });

  // control
  bool startNow = false;
  auto* startCommand = app.add_subcommand(
      "start",
      "start measuring (without --now the unit is given the host's time "
      "zone)");
  startCommand->add_flag("--now", startNow, "start at once");
  startCommand->callback(
      [&] { action = [&] { RunControl(g, "start", startNow); }; });
  const std::pair<const char*, const char*> controls[] = {
      {"stop", "stop measuring"},
      {"reboot", "restart the unit (the connection then drops)"},
      {"factory", "return the unit to its factory state"},
      {"reset", "reset the unit"},
      {"save", "save the settings to flash"},
      {"restore", "restore the settings from flash"}};
  for (const auto& [name, help] : controls) {
    std::string which = name;
    app.add_subcommand(name, help)->callback([&, which] {
      action = [&, which] { RunControl(g, which, false); };
    });
  }

  // firmware
  auto* firmware = app.add_subcommand("firmware", "firmware images");
  firmware->require_subcommand(0, 1);
  std::string checkFile, updateFile;
  auto* firmwareCheck = firmware->add_subcommand(
      "check", "validate an image file (no unit needed)");
  firmwareCheck->add_option("file", checkFile, "image file")->required();
  firmwareCheck->callback(
      [&] { action = [&] { RunFirmwareCheck(g, checkFile); }; });
  auto* firmwareUpdate = firmware->add_subcommand(
      "update", "upload an image by FTP and install it (network only)");
  firmwareUpdate->add_option("file", updateFile, "image file")->required();
  firmwareUpdate->callback(
      [&] { action = [&] { RunFirmwareUpdate(g, updateFile); }; });
  firmware
      ->add_subcommand("fill-defaults",
                       "reset the unit and fill its memory with defaults "
                       "(takes two minutes on a terminal)")
      ->callback([&] { action = [&] { RunFirmwareFill(g); }; });

  app.add_subcommand("version", "the tool's and the library's version")
      ->callback([&] { action = [&] { RunVersion(g); }; });

  ConvertOptions convert;
  auto* convertCommand = app.add_subcommand(
      "convert",
      "raw records from a CSV file (as `log --csv` writes it) to "
      "engineering values, without a unit");
  convertCommand->add_option("input", convert.input, "CSV file, - for stdin")
      ->required();
  convertCommand->add_option(
      "--sensors", convert.sensorsFile,
      "calibration as `sensors get -o` writes it (default: factory records)");
  auto* convertCsv =
      convertCommand->add_flag("--csv", convert.csv, "CSV output");
  auto* convertJson =
      convertCommand->add_flag("--json", convert.json, "JSON output");
  convertCsv->excludes(convertJson);
  convertCommand->add_option("-o,--output", convert.output,
                             "write to FILE instead of standard output");
  convertCommand->callback([&] { action = [&] { RunConvert(g, convert); }; });

  collect::AddCollectCommand(app, action);
  serve::AddServeCommand(app, action);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The parser's own exit numbers (105, 106, ...) are not the tool's
    // documented status; only --help and --version end with 0.
    return app.exit(e) == 0 ? 0 : kExitUsage;
  }
  if (!action) {
    std::cerr << "odu: " << MissingCommand(app)
              << "\nRun with --help for more information.\n";
    return kExitUsage;
  }

  ApplyLibrarySettings(g);
  try {
    action();
    return 0;
  } catch (const LibraryFailure& failure) {
    std::cerr << DescribeResult(failure.code) << '\n';
    return kExitFailure;
  } catch (const UsageError& e) {
    std::cerr << "odu: " << e.what() << "\nRun with --help for more "
              << "information.\n";
    return kExitUsage;
  } catch (const ToolError& e) {
    std::cerr << "odu: " << e.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace
}  // namespace odu

int main(int argc, char** argv) {
  odu::UseBinaryStandardStreams();
  try {
    return odu::Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "odu: " << e.what() << '\n';
    return odu::kExitFailure;
  }
}
