// The tool's command line: the global options and one Add function a
// command (with its subcommands and options). A command's callback leaves
// the run's action; main.cpp lists the commands, one line each.
#pragma once

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "session.h"

namespace odu {

using Action = std::function<void()>;

// Hands a command's callback the global options, once parsing is done.
class CommandSink {
 public:
  // `named`: the words of the command line, whose commands are built in
  // full; none: every command.
  CommandSink(const GlobalOptions& g, Action& action,
              const std::vector<std::string>* named = nullptr)
      : g_(&g), action_(&action), named_(named) {}
  // The callback of a command whose run is `run`.
  std::function<void()> Runs(
      std::function<void(const GlobalOptions&)> run) const {
    const GlobalOptions* g = g_;
    Action* action = action_;
    return [g, action, run] { *action = [g, run] { run(*g); }; };
  }
  // Whether a command gets its options and subcommands: only a command
  // named on the command line can use them. The others keep their name and
  // summary, all that the tool's help and suggestions read; building every
  // command's options was most of what a short run cost.
  bool Fills(const CLI::App& command) const {
    return !named_ || std::find(named_->begin(), named_->end(),
                                command.get_name()) != named_->end();
  }

 private:
  const GlobalOptions* g_;
  Action* action_;
  const std::vector<std::string>* named_;
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& g);

void AddStatusCommand(CLI::App& app, const CommandSink& sink);
void AddLogCommand(CLI::App& app, const CommandSink& sink);
void AddMeasureCommand(CLI::App& app, const CommandSink& sink);
void AddWatchCommand(CLI::App& app, const CommandSink& sink);
void AddConvertCommand(CLI::App& app, const CommandSink& sink);
void AddSensorsCommand(CLI::App& app, const CommandSink& sink);
void AddTextCommand(CLI::App& app, const CommandSink& sink);
void AddFirmwareCommand(CLI::App& app, const CommandSink& sink);
void AddSetCommand(CLI::App& app, const CommandSink& sink);
// start, stop, reboot, factory, reset, save, restore.
void AddControlCommand(CLI::App& app, const CommandSink& sink);
void AddVersionCommand(CLI::App& app, const CommandSink& sink);
void AddPortsCommand(CLI::App& app, const CommandSink& sink);
void AddUnitsCommand(CLI::App& app, const CommandSink& sink);

// Also the Windows build's summaries, so that both tools' help reads alike.
inline constexpr char kCollectSummary[] =
    "the logs of the units of the units file into a database, only what is "
    "new since the last visit; or, with --export, records out of it";
inline constexpr char kServeSummary[] =
    "a web dashboard of the fleet over the collector's database: the units "
    "at a glance, each unit's channels as curves; it only reads";
// The connection options of the other commands do not apply to these: each
// unit's come from the units file.
void AddCollectCommand(CLI::App& app, Action& action, const CommandSink& sink);
void AddServeCommand(CLI::App& app, Action& action, const CommandSink& sink);

}  // namespace odu
