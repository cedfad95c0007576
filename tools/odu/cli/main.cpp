// odu: administer a unit from the command line through the library's
// public interface.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/result_codes.h"
#include "command_line.h"
#include "command_runs.h"
#include "completion_table.h"
#include "failure.h"
#include "format.h"
#include "help_format.h"
#include "terminal.h"

namespace odu {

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

// Every command, `help` with the words it was given and where its status
// goes; in full only those that `named` names (every one without it).
void AddCommands(CLI::App& app, GlobalOptions& g, Action& action,
                 std::vector<std::string>& helpWords, int& helpStatus,
                 const std::vector<std::string>* named) {
  AddGlobalOptions(app, g);
  const CommandSink sink(g, action, named);
  AddStatusCommand(app, sink);
  AddLogCommand(app, sink);
  AddMeasureCommand(app, sink);
  AddWatchCommand(app, sink);
  AddSensorsCommand(app, sink);
  AddTextCommand(app, sink);
  AddSetCommand(app, sink);
  AddControlCommand(app, sink);
  AddFirmwareCommand(app, sink);
  AddVersionCommand(app, sink);
  AddConvertCommand(app, sink);
  AddPortsCommand(app, sink);
  AddUnitsCommand(app, sink);

  auto* help = app.add_subcommand("help", "help for the tool or a command");
  help->add_option("command", helpWords, "the command's words")
      ->type_name("COMMAND");
  help->callback([&] { helpStatus = ShowHelpOf(app, helpWords); });

  AddCollectCommand(app, action, sink);
  AddServeCommand(app, action, sink);
}

// A command line the parser refused; --help, --version and
// --completion-table end the run this way too, with 0.
int ParseEnded(CLI::App& app, const CLI::ParseError& e, int argc, char** argv,
               bool jsonErrors) {
  if (e.get_exit_code() == 0) return app.exit(e);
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

int RunAction(GlobalOptions& g, const Action& action, bool jsonErrors) {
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

int Run(int argc, char** argv) {
  GlobalOptions g;
  Action action;
  std::vector<std::string> helpWords;
  int helpStatus = -1;

  CLI::App app(kDescription, "odu");
  app.formatter(MakeHelpFormatter());
  app.footer(kFooter);
  app.require_subcommand(0, 1);
  app.fallthrough();
  app.set_version_flag("--version", ODU_TOOL_VERSION);
  AddCompletionTableFlag(app);
  // The completion table lists every command's options.
  const std::vector<std::string> words(argv + 1, argv + argc);
  const bool everything = std::find(words.begin(), words.end(),
                                    kCompletionTableFlag) != words.end();
  AddCommands(app, g, action, helpWords, helpStatus,
              everything ? nullptr : &words);

  const bool jsonErrors = WantsJson(argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return ParseEnded(app, e, argc, argv, jsonErrors);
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
  return RunAction(g, action, jsonErrors);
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
