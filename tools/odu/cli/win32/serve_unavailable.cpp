// The dashboard reads the collector's database, which this build cannot
// open; the command still exists so that a script learns why.
#include "command_line.h"
#include "failure.h"

namespace odu {

void AddServeCommand(CLI::App& app, Action& action, const CommandSink&) {
  CLI::App* serve = app.add_subcommand("serve", kServeSummary);
  serve->allow_extras();
  serve->callback([&action] {
    action = [] {
      throw UsageError(
          "odu serve reads the collector's database; run it from the Linux "
          "build");
    };
  });
}

}  // namespace odu
