// The commands that change a setting or the unit's state.
#include <memory>

#include "command_line.h"
#include "command_runs.h"

namespace odu {

namespace {

// The three positionals are filled in the order they are declared: address, mask, gateway.
// Changing the order of these calls would change the meaning of existing command lines.
void AddSetIp(CLI::App& set, const CommandSink& sink) {
  struct State {
    std::string address{};
    std::string mask{};
    std::string gateway{};
    bool dhcp = false;
  };
  auto s = std::make_shared<State>();
  auto* ip = set.add_subcommand("ip", "network address, mask, gateway");
  ip->add_option("address", s->address, "IPv4 address")
      ->type_name("ADDRESS")
      ->required();
  ip->add_option("mask", s->mask, "subnet mask")->type_name("MASK")->required();
  ip->add_option("gateway", s->gateway, "default gateway")
      ->type_name("GATEWAY")
      ->required();
  ip->add_flag("--dhcp", s->dhcp, "let the unit use DHCP");
  ip->callback(sink.Runs([s](const GlobalOptions& g) {
    RunSetIp(g, s->address, s->mask, s->gateway, s->dhcp);
  }));
}

// The password is never taken as an argument, which would leave it in the shell's history and the
// process list. `file` stays empty when --file is absent, and that is how RunSetPassword can tell
// the two ways apart.
void AddSetPassword(CLI::App& set, const CommandSink& sink) {
  auto file = std::make_shared<std::string>();
  auto* password = set.add_subcommand(
      "password",
      "the console password: asked twice on the terminal, or the first "
      "line of --file");
  password
      ->add_option("--file", *file, "file whose first line is the new password")
      ->type_name("FILE");
  password->callback(
      sink.Runs([file](const GlobalOptions& g) { RunSetPassword(g, *file); }));
}

// A setting of one value, the command's one positional.
template <typename T, typename Run>
CLI::Option* AddSetValue(CLI::App& set, const CommandSink& sink,
                         const char* name, const char* help,
                         const char* positional, const char* valueHelp,
                         const char* type, Run run) {
  // T decides what the parser accepts: with uint32_t the word `abc` is refused before the run,
  // with std::string the text goes through as typed.
  auto value = std::make_shared<T>();
  auto* command = set.add_subcommand(name, help);
  CLI::Option* option = command->add_option(positional, *value, valueHelp)
                            ->type_name(type)
                            ->required();
  command->callback(
      sink.Runs([value, run](const GlobalOptions& g) { run(g, *value); }));
  // Returned so that the caller can attach a check to the positional, as mode, pfail and fan do.
  return option;
}

}  // namespace

void AddSetCommand(CLI::App& app, const CommandSink& sink) {
  auto* set = app.add_subcommand("set", "change one setting of the unit");
  // At most one setting a run. The minimum of 0 lets a bare `odu set` through the parser, and no
  // callback of a setting runs then.
  set->require_subcommand(0, 1);
  if (!sink.Fills(*set)) return;
  AddSetIp(*set, sink);
  AddSetPassword(*set, sink);
  AddSetValue<std::string>(*set, sink, "ntp",
                           "time server address or name; the status read "
                           "back tells whether the unit took it",
                           "server", "address or name", "SERVER", RunSetNtp);
  // The only setting here that is parsed as a number; the others reach their run as text.
  AddSetValue<uint32_t>(*set, sink, "period", "seconds between records",
                        "seconds", "the period", "SECONDS", RunSetPeriod);
  // ignore_case accepts `l` as well as `L`. A check only tests and does not rewrite, so RunSetMode
  // receives the letter in the case it was typed; the same goes for pfail and fan.
  AddSetValue<std::string>(
      *set, sink, "mode",
      "logging mode: L (the ring overwrites) or S (stops when full)", "mode",
      "L or S", "L|S", RunSetMode)
      ->check(CLI::IsMember({"L", "S"}, CLI::ignore_case));
  AddSetValue<std::string>(*set, sink, "pfail",
                           "after a power failure: C (continue) or H (halt)",
                           "pfail", "C or H", "C|H", RunSetPfail)
      ->check(CLI::IsMember({"C", "H"}, CLI::ignore_case));
  AddSetValue<std::string>(*set, sink, "fan", "fan control: H, R or A", "fan",
                           "H (high), R (regulated) or A (auto)", "H|R|A",
                           RunSetFan)
      ->check(CLI::IsMember({"H", "R", "A"}, CLI::ignore_case));
  // Has no check on the command line: the three forms are told apart only after parsing, from the
  // text handed to RunSetTime.
  AddSetValue<std::string>(*set, sink, "time",
                           "the unit's clock: now, seconds since 1970, or a "
                           "UTC time such as 2024-03-05T07:08:09Z",
                           "when", "now, seconds or a UTC time", "WHEN",
                           RunSetTime);
}

// start stands apart from the table because it alone has an option; the others pass false for
// `now`.
void AddControlCommand(CLI::App& app, const CommandSink& sink) {
  auto now = std::make_shared<bool>(false);
  auto* start = app.add_subcommand(
      "start",
      "start measuring (without --now the unit is given the host's time "
      "zone)");
  start->add_flag("--now", *now, "start at once");
  start->callback(sink.Runs(
      [now](const GlobalOptions& g) { RunControl(g, "start", *now); }));
  // The first word of each pair is both the name of the command and the `which` given to
  // RunControl, so renaming a command here also changes what RunControl receives.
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
    // The lambda needs a variable of its own: before C++20 a structured binding cannot be
    // captured, and the callback runs long after the loop has ended.
    const std::string which = name;
    app.add_subcommand(name, help)
        ->callback(sink.Runs(
            [which](const GlobalOptions& g) { RunControl(g, which, false); }));
  }
}

}  // namespace odu
