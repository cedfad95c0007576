// The options every command shares.
#include "command_line.h"

namespace odu {

// Each option is bound to a field of `g` by reference, so `g` must outlive the parse and holds
// final values only after it. That is why CommandSink keeps a pointer to it and reads it when the
// action runs.
void AddGlobalOptions(CLI::App& app, GlobalOptions& g) {
  // A group gives these options a heading of their own in the help, while they are still parsed as
  // options of `app`. The ranges include both ends: --timeout 0 is refused, and its upper limit of
  // 86400000 ms is the same 24 hours as the 86400 s of --max-time.
  auto* where = app.add_option_group("connection", "Which unit, and how");
  auto* host = where
                   ->add_option("--host", g.host,
                                "the unit's host name or IPv4 address, "
                                "optionally with :PORT")
                   ->type_name("HOST");
  auto* usb = where->add_flag("--usb", g.usb,
                              "the unit on its USB serial port "
                              "(ODU_SERIAL_PORT names one directly)");
  // Giving both is a parse error. --unit stays free to go with either, since what is given here
  // overrides the unit's table.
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
                   "file whose first line (within 4 KiB) is the console "
                   "password (- for standard input); a regular file only")
      ->type_name("FILE");
  app.add_flag("--json", g.json,
               "JSON output for scripts (one line unless on a terminal); "
               "errors as JSON on stderr");
  // PrintJson indents on a terminal anyway, so this matters when standard output is a pipe or a
  // file.
  app.add_flag("--pretty", g.pretty, "indent JSON output also on a pipe");
  // Confirm returns at once when this is set. Without it, a run with no terminal to ask on fails
  // instead of going on.
  app.add_flag("-y,--yes", g.yes,
               "go on with a command that overwrites or empties what the "
               "unit holds, without asking");
  // When unset, StatusFields puts asterisks in both the text and the JSON.
  app.add_flag("--show-secrets", g.showSecrets,
               "show the unit's console password in status output");
  app.add_option("--trace", g.trace,
                 "append a console transcript to FILE, secrets masked "
                 "(sets ODU_TRACE)")
      ->type_name("FILE");
}

}  // namespace odu
