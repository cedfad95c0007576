// odu: administer a unit from the command line through the library's
// public interface.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

#include "commands.h"
#include "failure.h"
#include "format.h"
#include "help_format.h"
#include "result_codes.h"

namespace odu {

std::string DescribeResult(uint32_t code) {
  if (const rv4410::ResultCodeInfo* info = rv4410::FindResultCode(code))
    return std::to_string(code) + " " + info->name + ": " + info->meaning;
  return std::to_string(code) +
         " UNKNOWN: a code of the operating system or network that this "
         "tool does not describe";
}

namespace {

constexpr char kDescription[] =
    "Administer a measuring unit over its console (Telnet or USB).\n"
    "The console password comes from --password-file, ODU_PASSWORD or a "
    "prompt on the terminal; it is never taken from the command line.";

constexpr char kFooter[] =
    "Exit status: 0 on success, 1 when the unit or the library reports a "
    "failure (what it was about, then its code, name and meaning go to "
    "stderr), 2 for a command line or a file that cannot be used (nothing "
    "is sent), 3 when --max-time runs out. `odu help COMMAND` shows a "
    "command's help.";

// One failure on stderr: a line naming what it was about, then the
// library's code line; with --json one object instead.
void Report(bool json, const char* kind, const LibraryFailure* library,
            const std::string& text) {
  if (json) {
    Json error = {{"name", kind}, {"text", text}};
    error["code"] = nullptr;
    if (library) {
      const rv4410::ResultCodeInfo* info =
          rv4410::FindResultCode(library->code);
      error = {{"code", library->code},
               {"name", info ? info->name : "UNKNOWN"},
               {"text", info ? info->meaning : DescribeResult(library->code)},
               {"context", library->doing}};
    }
    std::cerr << DumpJson({{"error", error}}) << '\n';
    return;
  }
  if (library) {
    if (!library->doing.empty())
      std::cerr << "odu: " << library->doing << " failed\n";
    std::cerr << DescribeResult(library->code) << '\n';
    return;
  }
  std::cerr << "odu: " << text << '\n';
}

// --max-time: the whole run, the logout included, ends by the deadline
// even when a wait of the library's has not.
void StartRunClock(double seconds, bool json) {
  if (seconds <= 0) return;
  std::thread([seconds, json] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    char text[160];
    std::snprintf(text, sizeof text,
                  "--max-time %g s ran out before the run ended; the "
                  "session was cut without its logout",
                  seconds);
    std::cerr << (json ? "" : "\n");
    Report(json, "time-limit", nullptr, text);
    std::cerr.flush();
    std::_Exit(kExitTimeLimit);
  }).detach();
}

// A word of the command line that names no command, when the parser gave
// up: the nearest command is suggested.
std::string MistypedCommand(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.empty() || word[0] == '-') continue;
    const CLI::Option* before =
        i > 1 ? app.get_option_no_throw(argv[i - 1]) : nullptr;
    if (before && before->get_items_expected_min() > 0) continue;
    const std::string nearest = SuggestCommand(app, word);
    if (!nearest.empty() && nearest != word)
      return "'" + word + "' is not a command; did you mean '" + nearest + "'?";
    return "";
  }
  return "";
}

bool WantsJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--json") return true;
  return false;
}

// The help of a command named by its words, as `odu help sensors get`.
int ShowHelpOf(CLI::App& app, const std::vector<std::string>& words) {
  CLI::App* at = &app;
  std::string path = "odu";
  for (const std::string& word : words) {
    CLI::App* next = nullptr;
    for (CLI::App* sub :
         at->get_subcommands([](const CLI::App*) { return true; }))
      if (sub->get_name() == word) next = sub;
    if (!next) {
      std::cerr << "odu: " << path << " has no command '" << word << "'\n";
      return kExitUsage;
    }
    if (at != &app) path += " " + at->get_name();
    at = next;
  }
  std::cout << (at == &app ? app.help() : at->help(path));
  return 0;
}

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
  app.formatter(MakeHelpFormatter());
  app.footer(kFooter);
  app.require_subcommand(0, 1);
  app.fallthrough();
  app.set_version_flag("--version", ODU_TOOL_VERSION);

  auto* where = app.add_option_group("connection", "Which unit, and how");
  auto* host = where
                   ->add_option("--host", g.host,
                                "the unit's host name or IPv4 address, "
                                "optionally with :PORT")
                   ->type_name("HOST");
  auto* usb = where->add_flag("--usb", g.usb,
                              "the unit on its USB serial port "
                              "(ODU_SERIAL_PORT names one directly)");
  host->excludes(usb);
  where
      ->add_option("-u,--unit", g.unitName,
                   "a unit named in the units file (see odu units); options "
                   "given here override its table")
      ->type_name("NAME");
  where
      ->add_option("--config", g.configPath,
                   "the units file (default $XDG_CONFIG_HOME/odu/units.toml, "
                   "else ~/.config/odu/units.toml)")
      ->type_name("FILE");
  where
      ->add_option("--port", g.port,
                   "TCP port of the console (else ODU_TELNET_PORT, else 23)")
      ->type_name("PORT")
      ->check(CLI::Range(1, 65535));
  where
      ->add_option("--timeout", g.timeoutMs,
                   "bound on each wait for the unit (ODU_TIMEOUT_MS, else "
                   "3000)")
      ->type_name("MS")
      ->check(CLI::Range(1, 86400000));
  where
      ->add_option("--connect-timeout", g.connectTimeoutMs,
                   "bound on making the TCP connection "
                   "(ODU_CONNECT_TIMEOUT_MS, else 10000)")
      ->type_name("MS")
      ->check(CLI::Range(1, 86400000));
  where
      ->add_option("--max-time", g.maxTimeSeconds,
                   "bound on the whole run, the logout included; then exit 3")
      ->type_name("SECONDS")
      ->check(CLI::Range(0.001, 86400.0));
  where
      ->add_option("--password-file", g.passwordFile,
                   "file whose first line is the console password (- for "
                   "standard input)")
      ->type_name("FILE");
  app.add_flag("--json", g.json,
               "JSON output for scripts (one line unless on a terminal); "
               "errors as JSON on stderr");
  app.add_flag("--pretty", g.pretty, "indent JSON output also on a pipe");
  app.add_flag("-y,--yes", g.yes,
               "go on with a command that overwrites or empties what the "
               "unit holds, without asking");
  app.add_flag("--show-secrets", g.showSecrets,
               "show the unit's console password in status output");
  app.add_option("--trace", g.trace,
                 "append a console transcript to FILE, secrets masked "
                 "(sets ODU_TRACE)")
      ->type_name("FILE");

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
                    ->type_name("SLOT")
                    ->check(CLI::Range(0, LogRingSize - 1));
  auto* count = log->add_option("--count", logOptions.count,
                                "number of records of the range")
                    ->type_name("N")
                    ->check(CLI::Range(0, LogRingSize));
  start->needs(count);
  count->needs(start);
  auto* last =
      log->add_option("--last", logOptions.last, "the newest N records")
          ->type_name("N")
          ->check(CLI::Range(0, LogRingSize));
  auto* incremental = log->add_flag(
      "--new", logOptions.incremental,
      "only records logged since the last run with this --state file");
  auto* state =
      log->add_option("--state", logOptions.statePath,
                      "file where --new remembers the last record it delivered")
          ->type_name("FILE");
  incremental->needs(state);
  state->needs(incremental);
  last->excludes(start)->excludes(incremental);
  incremental->excludes(start);
  log->add_flag("--converted", logOptions.converted,
                "engineering values, with the unit's own calibration");
  auto* csv = log->add_flag("--csv", logOptions.csv, "CSV output");
  auto* json = log->add_flag("--json", logOptions.json, "JSON output");
  auto* ndjson = log->add_flag("--ndjson", logOptions.ndjson,
                               "one JSON object a line (JSON lines)");
  csv->excludes(json)->excludes(ndjson);
  json->excludes(ndjson);
  log->add_option("-o,--output", logOptions.output,
                  "write to FILE instead of standard output")
      ->type_name("FILE");
  log->add_flag("--append", logOptions.append,
                "add to the -o FILE (CSV or NDJSON) without a second header");
  log->add_option("--chunk", logOptions.chunk,
                  "records per request; by default it adapts so the "
                  "progress moves at least once a second")
      ->type_name("N")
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
  sensorsGet
      ->add_option("-o,--output", sensorsOutput,
                   "write them to FILE as JSON (for set --file)")
      ->type_name("FILE");
  sensorsGet->callback(
      [&] { action = [&] { RunSensorsGet(g, sensorsOutput); }; });

  SensorEdit edit;
  auto* sensorsSet = sensors->add_subcommand(
      "set",
      "write records from a JSON file, or change fields of one record; "
      "checksums are recomputed (asks first; --yes)");
  sensorsSet
      ->add_option("--file", edit.file,
                   "six records as `sensors get -o` writes them")
      ->type_name("FILE");
  sensorsSet->add_option("--channel", edit.channel, "record to change")
      ->type_name("N")
      ->check(CLI::Range(0, 5));
  sensorsSet->add_option("--range-low", edit.rangeLow, "value of code 0")
      ->type_name("VALUE");
  sensorsSet->add_option("--range-high", edit.rangeHigh, "value of code 4096")
      ->type_name("VALUE");
  sensorsSet->add_option("--offset", edit.offset, "additive adjustment")
      ->type_name("VALUE");
  sensorsSet->add_option("--gain", edit.gain, "factor of the adjustment")
      ->type_name("VALUE");
  sensorsSet
      ->add_option("--zero-code", edit.zeroCode, "code subtracted on channel 5")
      ->type_name("CODE")
      ->check(CLI::Range(0u, 4095u));
  sensorsSet->callback([&] { action = [&] { RunSensorsSet(g, edit); }; });

  std::optional<int> defaultChannel;
  auto* sensorsDefault = sensors->add_subcommand(
      "default",
      "write the factory record of one channel, or of all (asks first; "
      "--yes)");
  sensorsDefault->add_option("--channel", defaultChannel, "only this channel")
      ->type_name("N")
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
      "(the raw code seen and the code it should give). Equal readings, or "
      "values whose fit is no number, are refused before anything is "
      "sent; asks first (--yes) unless --dry-run.");
  sensorsAdjust->add_option("channel", adjustChannel, "channel 0 to 5")
      ->type_name("CHANNEL")
      ->required()
      ->check(CLI::Range(0, 5));
  sensorsAdjust->add_option("values", adjustValues, "the channel's values")
      ->type_name("VALUE")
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
  textGet->add_option("-o,--output", textOutput, "write it to FILE")
      ->type_name("FILE");
  textGet->callback([&] { action = [&] { RunTextGet(g, textOutput); }; });
  std::optional<std::string> textValue;
  std::string textFile;
  auto* textSet =
      text->add_subcommand("set", "replace the text (at most 7168 bytes)");
  textSet->add_option("text", textValue, "the new text")->type_name("TEXT");
  textSet
      ->add_option("--file", textFile, "take the text from FILE (- for stdin)")
      ->type_name("FILE");
  textSet->callback(
      [&] { action = [&] { RunTextSet(g, textValue, textFile); }; });

  // set
  auto* set = app.add_subcommand("set", "change one setting of the unit");
  set->require_subcommand(0, 1);
  std::string ipAddress, ipMask, ipGateway;
  bool ipDhcp = false;
  auto* setIp = set->add_subcommand("ip", "network address, mask, gateway");
  setIp->add_option("address", ipAddress, "IPv4 address")
      ->type_name("ADDRESS")
      ->required();
  setIp->add_option("mask", ipMask, "subnet mask")
      ->type_name("MASK")
      ->required();
  setIp->add_option("gateway", ipGateway, "default gateway")
      ->type_name("GATEWAY")
      ->required();
  setIp->add_flag("--dhcp", ipDhcp, "let the unit use DHCP");
  setIp->callback([&] {
    action = [&] { RunSetIp(g, ipAddress, ipMask, ipGateway, ipDhcp); };
  });
  std::string newPasswordFile;
  auto* setPassword = set->add_subcommand(
      "password",
      "the console password: asked twice on the terminal, or the first "
      "line of --file");
  setPassword
      ->add_option("--file", newPasswordFile,
                   "file whose first line is the new password")
      ->type_name("FILE");
  setPassword->callback(
      [&] { action = [&] { RunSetPassword(g, newPasswordFile); }; });
  std::string ntpServer;
  auto* setNtp = set->add_subcommand(
      "ntp",
      "time server address or name; the status read back tells "
      "whether the unit took it");
  setNtp->add_option("server", ntpServer, "address or name")
      ->type_name("SERVER")
      ->required();
  setNtp->callback([&] { action = [&] { RunSetNtp(g, ntpServer); }; });
  uint32_t period = 0;
  auto* setPeriod = set->add_subcommand("period", "seconds between records");
  setPeriod->add_option("seconds", period, "the period")
      ->type_name("SECONDS")
      ->required();
  setPeriod->callback([&] { action = [&] { RunSetPeriod(g, period); }; });
  std::string mode, pfail, fan;
  auto* setMode = set->add_subcommand(
      "mode", "logging mode: L (the ring overwrites) or S (stops when full)");
  setMode->add_option("mode", mode, "L or S")
      ->type_name("L|S")
      ->required()
      ->check(CLI::IsMember({"L", "S"}, CLI::ignore_case));
  setMode->callback([&] { action = [&] { RunSetMode(g, mode); }; });
  auto* setPfail = set->add_subcommand(
      "pfail", "after a power failure: C (continue) or H (halt)");
  setPfail->add_option("pfail", pfail, "C or H")
      ->type_name("C|H")
      ->required()
      ->check(CLI::IsMember({"C", "H"}, CLI::ignore_case));
  setPfail->callback([&] { action = [&] { RunSetPfail(g, pfail); }; });
  auto* setFan = set->add_subcommand("fan", "fan control: H, R or A");
  setFan->add_option("fan", fan, "H (high), R (regulated) or A (auto)")
      ->type_name("H|R|A")
      ->required()
      ->check(CLI::IsMember({"H", "R", "A"}, CLI::ignore_case));
  setFan->callback([&] { action = [&] { RunSetFan(g, fan); }; });
  std::string when;
  auto* setTime = set->add_subcommand(
      "time",
      "the unit's clock: now, seconds since 1970, or a UTC time "
      "such as 2024-03-05T07:08:09Z");
  setTime->add_option("when", when, "now, seconds or a UTC time")
      ->type_name("WHEN")
      ->required();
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
      {"factory",
       "return the unit's settings to their factory state (asks first; "
       "--yes)"},
      {"reset", "reset the unit: its log is emptied (asks first; --yes)"},
      {"save", "save the settings to flash"},
      {"restore",
       "replace the settings with those saved in flash (asks first; "
       "--yes)"}};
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
  firmwareCheck->add_option("file", checkFile, "image file")
      ->type_name("FILE")
      ->required();
  firmwareCheck->callback(
      [&] { action = [&] { RunFirmwareCheck(g, checkFile); }; });
  auto* firmwareUpdate = firmware->add_subcommand(
      "update",
      "upload an image by FTP and install it (network only; asks first; "
      "--yes)");
  firmwareUpdate->add_option("file", updateFile, "image file")
      ->type_name("FILE")
      ->required();
  firmwareUpdate->callback(
      [&] { action = [&] { RunFirmwareUpdate(g, updateFile); }; });
  firmware
      ->add_subcommand("fill-defaults",
                       "reset the unit and fill its memory with defaults "
                       "(takes two minutes on a terminal; asks first; --yes)")
      ->callback([&] { action = [&] { RunFirmwareFill(g); }; });

  app.add_subcommand("version", "the tool's and the library's version")
      ->callback([&] { action = [&] { RunVersion(g); }; });

  ConvertOptions convert;
  auto* convertCommand = app.add_subcommand(
      "convert",
      "raw records from a CSV file (as `log --csv` writes it) to "
      "engineering values, without a unit");
  convertCommand->add_option("input", convert.input, "CSV file, - for stdin")
      ->type_name("FILE")
      ->required();
  convertCommand
      ->add_option("--sensors", convert.sensorsFile,
                   "calibration as `sensors get -o` writes it (default: "
                   "factory records)")
      ->type_name("FILE");
  auto* convertCsv =
      convertCommand->add_flag("--csv", convert.csv, "CSV output");
  auto* convertJson =
      convertCommand->add_flag("--json", convert.json, "JSON output");
  auto* convertNdjson = convertCommand->add_flag(
      "--ndjson", convert.ndjson, "one JSON object a line (JSON lines)");
  convertCsv->excludes(convertJson)->excludes(convertNdjson);
  convertJson->excludes(convertNdjson);
  convertCommand
      ->add_option("-o,--output", convert.output,
                   "write to FILE instead of standard output")
      ->type_name("FILE");
  convertCommand->callback([&] { action = [&] { RunConvert(g, convert); }; });

  WatchOptions watch;
  auto* watchCommand = app.add_subcommand(
      "watch",
      "measure once a period in one session and show the converted values "
      "(live on a terminal, a line each otherwise) until Ctrl-C");
  watchCommand
      ->add_option("--every", watch.everySeconds,
                   "seconds between measurements")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->check(CLI::Range(0.05, 86400.0));
  watchCommand
      ->add_option("--csv", watch.csv,
                   "also append each measurement to FILE as CSV")
      ->type_name("FILE");
  watchCommand->add_option("--count", watch.count, "stop after N measurements")
      ->type_name("N");
  watchCommand->callback([&] { action = [&] { RunWatch(g, watch); }; });

  app.add_subcommand("ports",
                     "this machine's serial ports with their USB identity; "
                     "those with the unit's ids are marked")
      ->callback([&] { action = [&] { RunPorts(g); }; });

  app.add_subcommand("units", "the units named in the units file (--config)")
      ->callback([&] { action = [&] { RunUnits(g); }; });

  std::vector<std::string> helpWords;
  auto* help = app.add_subcommand("help", "help for the tool or a command");
  help->add_option("command", helpWords, "the command's words")
      ->type_name("COMMAND");
  int helpStatus = -1;
  help->callback([&] { helpStatus = ShowHelpOf(app, helpWords); });

  const bool jsonErrors = WantsJson(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The parser's own exit numbers (105, 106, ...) are not the tool's
    // documented status.
    const std::string mistyped = MistypedCommand(app, argc, argv);
    if (jsonErrors)
      Report(true, "usage", nullptr, mistyped.empty() ? e.what() : mistyped);
    else if (!mistyped.empty())
      std::cerr << "odu: " << mistyped << '\n';
    else
      app.exit(e);
    return kExitUsage;
  }
  if (helpStatus >= 0) return helpStatus;
  if (!action) {
    if (jsonErrors)
      Report(true, "usage", nullptr, MissingCommand(app));
    else
      std::cerr << "odu: " << MissingCommand(app)
                << "\nRun with --help for more information.\n";
    return kExitUsage;
  }

  try {
    ApplyNamedUnit(g);
    ApplyLibrarySettings(g);
    StartRunClock(g.maxTimeSeconds, jsonErrors);
    action();
    return 0;
  } catch (const LibraryFailure& failure) {
    Report(jsonErrors, "library", &failure, "");
    return kExitFailure;
  } catch (const UsageError& e) {
    Report(jsonErrors, "usage", nullptr, e.what());
    if (!jsonErrors) std::cerr << "Run with --help for more information.\n";
    return kExitUsage;
  } catch (const ToolError& e) {
    Report(jsonErrors, "failure", nullptr, e.what());
    return kExitFailure;
  }
}

}  // namespace
}  // namespace odu

int main(int argc, char** argv) {
  try {
    return odu::Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "odu: " << e.what() << '\n';
    return odu::kExitFailure;
  }
}
