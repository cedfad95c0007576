// The collector stores into SQLite or PostgreSQL through their system
// libraries, which this build does not carry; the command still exists so
// that a script learns why instead of meeting an unknown command.
#include "command_line.h"
#include "failure.h"

namespace odu {

void AddCollectCommand(CLI::App& app, Action& action, const CommandSink&) {
  CLI::App* collect = app.add_subcommand("collect", kCollectSummary);
  collect->allow_extras();
  collect->callback([&action] {
    action = [] {
      throw UsageError(
          "odu collect needs SQLite and PostgreSQL client libraries; run it "
          "from the Linux build");
    };
  });
}

}  // namespace odu
