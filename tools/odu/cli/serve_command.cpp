// `odu serve`: its command line. The run is the fleet module's.
#include <memory>

#include "command_line.h"
#include "fleet_files.h"
#include "fleet_module.h"
#include "units_config.h"

namespace odu {

void AddServeCommand(CLI::App& app, Action& action, const CommandSink& sink) {
  auto* c = app.add_subcommand("serve", kServeSummary);
  // When the sink does not want this command filled, it stays registered with its name and summary
  // but without options or callback.
  if (!sink.Fills(*c)) return;
  // The options are shared because they must outlive this function: the parser writes into them
  // later, and the callback and the action each hold a reference to them.
  auto o = std::make_shared<fleet::ServeOptions>();
  o->db = DefaultDatabaseUrl();
  c->add_option("--db", o->db,
                "sqlite:PATH or postgresql://... (default: " + o->db + ")");
  c->add_option("--listen", o->listen,
                "ADDRESS:PORT (default 127.0.0.1:8080; port 0: any free "
                "one); other than loopback, requests need a token");
  c->add_option("--token-file", o->tokenFile,
                "where the token is kept (default: " + DefaultTokenPath() +
                    "); given, the token is wanted on loopback too");
  c->add_option("--stale-after", o->staleAfter,
                "mark a unit stale when its last good visit is older "
                "(default 1h)");
  c->add_option("--config", o->config,
                "the units file, for the unit page's live values (default: " +
                    DefaultUnitsConfigPath() + " if it is there)");
  c->add_option("--live-every", o->liveEveryS,
                "seconds between live measurements, 2 to 60 (default 5)")
      ->check(CLI::Range(2.0, 60.0));
  // Parsing only stores the action; serving starts when the caller runs it. The action variable is
  // captured by reference, so it must outlive the parse.
  c->callback([&action, o] {
    action = [o] {
      fleet::Outcome outcome;
      FleetCommands().serve(*o, &outcome);
      RaiseOutcome(outcome);
    };
  });
}

}  // namespace odu
