// The commands that change a setting or the unit's state.
#include <memory>

#include "command_line.h"
#include "command_runs.h"

namespace odu {

void AddSetCommand(CLI::App& app, const CommandSink& sink) {
  struct State {
    std::string ipAddress{};
    std::string ipMask{};
    std::string ipGateway{};
    bool ipDhcp = false;
    std::string newPasswordFile{};
    std::string ntpServer{};
    uint32_t period = 0;
    std::string mode{};
    std::string pfail{};
    std::string fan{};
    std::string when{};
  };
  auto s = std::make_shared<State>();
  auto* set = app.add_subcommand("set", "change one setting of the unit");
  set->require_subcommand(0, 1);
  auto* setIp = set->add_subcommand("ip", "network address, mask, gateway");
  setIp->add_option("address", s->ipAddress, "IPv4 address")
      ->type_name("ADDRESS")
      ->required();
  setIp->add_option("mask", s->ipMask, "subnet mask")
      ->type_name("MASK")
      ->required();
  setIp->add_option("gateway", s->ipGateway, "default gateway")
      ->type_name("GATEWAY")
      ->required();
  setIp->add_flag("--dhcp", s->ipDhcp, "let the unit use DHCP");
  setIp->callback(sink.Runs([s](const GlobalOptions& g) {
    RunSetIp(g, s->ipAddress, s->ipMask, s->ipGateway, s->ipDhcp);
  }));
  auto* setPassword = set->add_subcommand(
      "password",
      "the console password: asked twice on the terminal, or the first "
      "line of --file");
  setPassword
      ->add_option("--file", s->newPasswordFile,
                   "file whose first line is the new password")
      ->type_name("FILE");
  setPassword->callback(sink.Runs(
      [s](const GlobalOptions& g) { RunSetPassword(g, s->newPasswordFile); }));
  auto* setNtp = set->add_subcommand(
      "ntp",
      "time server address or name; the status read back tells "
      "whether the unit took it");
  setNtp->add_option("server", s->ntpServer, "address or name")
      ->type_name("SERVER")
      ->required();
  setNtp->callback(
      sink.Runs([s](const GlobalOptions& g) { RunSetNtp(g, s->ntpServer); }));
  auto* setPeriod = set->add_subcommand("period", "seconds between records");
  setPeriod->add_option("seconds", s->period, "the period")
      ->type_name("SECONDS")
      ->required();
  setPeriod->callback(
      sink.Runs([s](const GlobalOptions& g) { RunSetPeriod(g, s->period); }));
  auto* setMode = set->add_subcommand(
      "mode",
      "logging s->mode: L (the ring overwrites) or S (stops s->when full)");
  setMode->add_option("mode", s->mode, "L or S")
      ->type_name("L|S")
      ->required()
      ->check(CLI::IsMember({"L", "S"}, CLI::ignore_case));
  setMode->callback(
      sink.Runs([s](const GlobalOptions& g) { RunSetMode(g, s->mode); }));
  auto* setPfail = set->add_subcommand(
      "pfail", "after a power failure: C (continue) or H (halt)");
  setPfail->add_option("pfail", s->pfail, "C or H")
      ->type_name("C|H")
      ->required()
      ->check(CLI::IsMember({"C", "H"}, CLI::ignore_case));
  setPfail->callback(
      sink.Runs([s](const GlobalOptions& g) { RunSetPfail(g, s->pfail); }));
  auto* setFan = set->add_subcommand("fan", "fan control: H, R or A");
  setFan->add_option("fan", s->fan, "H (high), R (regulated) or A (auto)")
      ->type_name("H|R|A")
      ->required()
      ->check(CLI::IsMember({"H", "R", "A"}, CLI::ignore_case));
  setFan->callback(
      sink.Runs([s](const GlobalOptions& g) { RunSetFan(g, s->fan); }));
  auto* setTime = set->add_subcommand(
      "time",
      "the unit's clock: now, seconds since 1970, or a UTC time "
      "such as 2024-03-05T07:08:09Z");
  setTime->add_option("when", s->when, "now, seconds or a UTC time")
      ->type_name("WHEN")
      ->required();
  setTime->callback(
      sink.Runs([s](const GlobalOptions& g) { RunSetTime(g, s->when); }));
}

void AddControlCommand(CLI::App& app, const CommandSink& sink) {
  auto now = std::make_shared<bool>(false);
  auto* start = app.add_subcommand(
      "start",
      "start measuring (without --now the unit is given the host's time "
      "zone)");
  start->add_flag("--now", *now, "start at once");
  start->callback(sink.Runs(
      [now](const GlobalOptions& g) { RunControl(g, "start", *now); }));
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
    const std::string which = name;
    app.add_subcommand(name, help)
        ->callback(sink.Runs(
            [which](const GlobalOptions& g) { RunControl(g, which, false); }));
  }
}

}  // namespace odu
