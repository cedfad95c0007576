// The commands about this machine and the tool: version, ports, units.
#include <memory>

#include "command_line.h"
#include "command_runs.h"

namespace odu {

// With no options of its own to build, the command skips the sink.Fills test and always gets its
// callback. The same holds for ports and units below.
void AddVersionCommand(CLI::App& app, const CommandSink& sink) {
  app.add_subcommand("version", "the tool's and the library's version")
      ->callback(sink.Runs([](const GlobalOptions& g) { RunVersion(g); }));
}

void AddPortsCommand(CLI::App& app, const CommandSink& sink) {
  app.add_subcommand("ports",
                     "this machine's serial ports with their USB identity; "
                     "those with the unit's ids are marked")
      ->callback(sink.Runs([](const GlobalOptions& g) { RunPorts(g); }));
}

// The run finds the units file through the global options, so --config belongs to the tool and not
// to this command.
void AddUnitsCommand(CLI::App& app, const CommandSink& sink) {
  app.add_subcommand("units", "the units named in the units file (--config)")
      ->callback(sink.Runs([](const GlobalOptions& g) { RunUnits(g); }));
}

}  // namespace odu
