// odu-sim: the simulated unit on the command line.
#include <pthread.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/simulator.h"

namespace {

// The TEXT delimiter is needed because the text itself holds a closing parenthesis followed by a
// quote, in "Writing flash (n%)"; a plain raw string would end there. Being raw, backslashes and
// line breaks go out exactly as typed, so tabs are spelled <TAB> for the reader.
constexpr char kFooter[] = R"TEXT(
The unit:
  Telnet: on connect the unit negotiates (DO TERMINAL-TYPE, WILL ECHO,
  WILL SUPPRESS-GO-AHEAD, SB TERMINAL-TYPE SEND) ahead of its one banner line,
  then asks "molva login: "; user "odu", then "PASSWORD<TAB>: ". A wrong
  password gets "Incorrect Password. Please try again" and the login prompt
  again; the right one an empty line and "ODU> ". Every line is echoed in one
  write, CR LF for its line end. A client that takes both ECHO and
  SUPPRESS-GO-AHEAD (DO ECHO, DO SUPPRESS-GO-AHEAD: an interactive telnet)
  gets each character echoed as it is typed instead: Backspace and DEL rub
  out one, Ctrl-U the line, the password shows as nothing; after DONT ECHO
  the client echoes. Other options the client offers are refused; IAC AYT
  answers "[yes]". LOGOUT and REBOOT end the Telnet session (the unit closes
  the connection); the unit's state stays.
  Serial (--serial/--pty): raw pseudo-terminal; an empty line brings the
  login prompt, each character is echoed as it arrives, LF as CR LF. After the
  password: "Model<TAB><TAB>: RV44-10", two more lines and "ODU> ". LOGOUT goes
  back to "molva login: "; "exit" leaves the "# " shell of --serial-shell.
  Commands: STATUS, LOG start, count, MEASURE, APM a / APM a, v, APB a,
  SETIP ip, mask, gw, dhcp, PASSWORD text, NTP name, PERIOD s, MODE L|S,
  PFAIL C|H, FAN H|R|A, Date YYYY.MM.DD, HH:MM:SS, START Now|offset, STOP,
  REBOOT, FACTORY, RESET, FBACKUP, FRESTORE, FILLSRAMDEFAULT, DLFIRM, LOGOUT.
  Settings and control commands answer with the prompt alone. An unknown
  command gets "! 1: unknown command", a malformed argument "! 3: bad
  argument" (the library answers 22 and 13).
  Head is the slot the next record goes to, Tail the oldest record's slot.
  RESET empties the log; FACTORY restores the settings given here and the
  default memory words; FILLSRAMDEFAULT restores the default memory words;
  FBACKUP keeps the memory words and settings in flash, FRESTORE brings them
  back. DLFIRM asks "Password: " (--firmware-password), then installs
  FTP-ROOT/ramdisk/tmp/system.bin with "Writing flash (n%)" lines; without the
  file it answers "system.bin: not found" (the library: 2), a bad image
  "! 3: bad image" (13), a wrong password "! 5: access denied" (1).

Readiness: once listening, stdout carries "odu-sim: telnet HOST:PORT",
"odu-sim: serial /dev/pts/N" (with --serial/--pty) and "odu-sim: ready".
SIGINT and SIGTERM stop the unit and write the state file.
)TEXT";

// Splits at the last colon, so "[::1]:2323" gives the host "[::1]" and the port 2323. Port 0 is
// accepted and stands for a free port. On false, *host may already be overwritten, so callers must
// not use the outputs then.
bool ParseEndpoint(const std::string& text, std::string* host, uint16_t* port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  *host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  // The digit test turns away "-1", "+80" and " 80", which std::stoul would take. The limit of
  // five digits keeps the value small enough that std::stoul can't throw for range.
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long value = std::stoul(digits);
  // Five digits still reach 99999: "70000" passes the length test and has to stop here, or the
  // cast below would wrap it to 4464.
  if (value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  // An input such as ":2323" has a good port but no host and is refused only at this point, after
  // both outputs are written.
  return !host->empty();
}

// Where a secret of the unit comes from: its file (the first line), else the
// option, else the environment, else the default. The file and the
// environment keep it out of the argument list, which every user can read.
struct SecretSource {
  const char* what;         // for messages
  const char* environment;  // variable name
  // Empty means that no file was named, and the next source is tried.
  std::string file;
  // Not owned: it points to the option inside the CLI::App. AddSecretOptions has to set it before
  // ResolveSecret runs, which dereferences it whenever no file is named.
  CLI::Option* option = nullptr;
};

// Expects the command line to be parsed already, with *secret bound to the option: it then holds
// the option's value or the default, and the paths that leave it alone rely on that. False comes
// back only when a file was named but gave no secret; there is no fall back to the other sources
// in that case.
bool ResolveSecret(const SecretSource& source, std::string* secret) {
  if (!source.file.empty()) {
    std::ifstream in(source.file, std::ios::binary);
    std::string line;
    // A file that can't be opened and one with nothing in it both end up as an empty line, and so
    // share the message below.
    if (!in || !std::getline(in, line)) line.clear();
    // Strips the rest of a CR LF line end, which std::getline leaves in place: "abc\r\n" gives
    // "abc". A line of a lone CR becomes empty and is refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      std::fprintf(stderr, "odu-sim: the %s file %s holds no %s\n", source.what,
                   source.file.c_str(), source.what);
      return false;
    }
    *secret = line;
    return true;
  }
  // Asks whether the option was given, not whether its value differs from the default, so typing
  // the default on the command line still wins over the environment.
  if (source.option->count() > 0) return true;
  // An empty variable means unset, as for every other setting.
  const char* value = std::getenv(source.environment);
  if (value && *value) *secret = value;
  return true;
}

// What the command line gives, before it is checked.
struct CommandLine {
  // The initial values in here double as the defaults that the help shows, as the Add functions
  // capture them when they bind each field.
  odusim::Options options;
  // Stays text until Finish splits it into the host and port fields of options.
  std::string telnet = "127.0.0.1:2323";
  bool noTelnet = false;
  bool pty = false;
  SecretSource console{"password", "ODU_SIM_PASSWORD", {}, nullptr};
  SecretSource firmware{
      "firmware password", "ODU_SIM_FIRMWARE_PASSWORD", {}, nullptr};
};

// CLI11 keeps references to the bound fields and writes them during the parse, so cl has to
// outlive it. Defaults must be in place before this call, because capture_default_str takes the
// value of that moment.
void AddConsoleOptions(CLI::App& app, CommandLine& cl) {
  app.add_option("--telnet", cl.telnet,
                 "HOST:PORT of the Telnet console; port 0 picks a free one")
      ->capture_default_str();
  app.add_flag("--no-telnet", cl.noTelnet, "no Telnet console");
  app.add_option("--serial", cl.options.serialLink,
                 "serial console on a pty, with PATH linked to it");
  app.add_flag("--pty", cl.pty, "serial console on a pty, without a link");
  app.add_flag("--serial-shell", cl.options.serialShell,
               "the serial console starts at a \"# \" shell; \"exit\" leaves "
               "it for the login");
  app.add_option("--baud", cl.options.baud,
                 "serial line rate: output paced at baud/10 bytes a second "
                 "(38400: about 3840); 0 = unpaced")
      ->capture_default_str();
}

// Each plain option is created ahead of its file option, since excludes needs the pointer. Giving
// both is a parse error, so ResolveSecret never meets a file and an option together.
void AddSecretOptions(CLI::App& app, CommandLine& cl) {
  cl.console.option =
      app.add_option("--password", cl.options.password,
                     "console password of the user \"odu\" on a fresh unit; "
                     "other users can read it in the process list: prefer "
                     "--password-file or ODU_SIM_PASSWORD")
          ->capture_default_str();
  app.add_option("--password-file", cl.console.file,
                 "FILE whose first line is the console password (else "
                 "--password, else ODU_SIM_PASSWORD, else the default)")
      ->type_name("FILE")
      ->excludes(cl.console.option);
  cl.firmware.option =
      app.add_option("--firmware-password", cl.options.firmwarePassword,
                     "password that DLFIRM asks for; prefer "
                     "--firmware-password-file or ODU_SIM_FIRMWARE_PASSWORD")
          ->capture_default_str();
  app.add_option("--firmware-password-file", cl.firmware.file,
                 "FILE whose first line is the password that DLFIRM asks for")
      ->type_name("FILE")
      ->excludes(cl.firmware.option);
}

void AddUnitOptions(CLI::App& app, odusim::Options& options) {
  app.add_option("--seed", options.seed,
                 "makes the identity and the logged records repeatable")
      ->capture_default_str();
  // The help spells out the limit by hand while the check uses kLogRingSize, so a change of the
  // ring size has to touch both. A value out of range fails in the parse, before Finish runs.
  app.add_option("--records", options.records,
                 "records in the log ring of a fresh unit (0 to 15000)")
      ->capture_default_str()
      ->check(CLI::Range(0u, odusim::kLogRingSize));
  app.add_option("--ftp-root", options.ftpRoot,
                 "directory of the unit's FTP server; DLFIRM installs "
                 "ramdisk/tmp/system.bin from it");
  app.add_option("--state", options.statePath,
                 "JSON file that keeps the unit's state across runs (read at "
                 "start, written every 2 s while it changes and at stop)");
  app.add_option("--trace", options.tracePath,
                 "append a transcript of every connection to FILE, "
                 "passwords masked");
}

// The group only gives these options their own heading in the help; they are typed like the
// others. The app owns the group. None excludes another, so several faults can be combined in one
// run.
void AddFaultOptions(CLI::App& app, odusim::Faults& f) {
  auto* faults = app.add_option_group(
      "Faults",
      "Each makes the unit misbehave; the text says what the "
      "library is expected to answer.");
  faults->add_option("--fault-silence-after", f.silenceAfterBytes,
                     "N: a connection sends nothing more after N bytes and "
                     "stays open. Library: 1460 (ERROR_TIMEOUT) once its wait "
                     "bound (ODU_TIMEOUT_MS) passes");
  faults->add_option("--fault-close-after", f.closeAfterBytes,
                     "N: the unit closes a connection once it has sent N "
                     "bytes. Library: 1226 (ERROR_GRACEFUL_DISCONNECT) for "
                     "the call in flight");
  faults->add_flag("--fault-cut-mid-reply", f.cutMidReply,
                   "every reply after login is cut in half and the "
                   "connection closed. Library: 1226 "
                   "(ERROR_GRACEFUL_DISCONNECT)");
  // An option worded "the next N" is a count that gets used up, unlike the flags, which hold for
  // the whole run. FaultBudget in console.h carries such counts for all consoles of the unit
  // together, not for each connection.
  faults->add_option("--fault-garbage", f.garbage,
                     "N: the next N replies are random bytes (no line end, "
                     "no prompt, no \"!\"). Library: 1460 after its wait "
                     "bound; no crash");
  // Sets the size alone; how many replies turn to garbage comes from --fault-garbage.
  faults
      ->add_option("--fault-garbage-bytes", f.garbageBytes,
                   "size of each garbage reply")
      ->capture_default_str();
  faults->add_flag("--fault-endless-line", f.endlessLine,
                   "every reply after login is one line that never ends "
                   "(stops after 16 MiB). Library: 13 (ERROR_INVALID_DATA) "
                   "after 64 KiB");
  faults->add_option("--fault-out-of-order-log", f.outOfOrderLog,
                     "N: the next N LOG replies repeat the first slot on "
                     "their second line. Library: retries; 0 when N < 16, "
                     "else 9 (ERROR_INVALID_BLOCK) after 16 tries");
  faults->add_flag("--fault-no-echo", f.noEcho,
                   "received lines are not echoed. Library: over Telnet "
                   "the echo read takes the start of the next prompt and the "
                   "login fails with 1058 (ERROR_SERVICE_DISABLED); on the "
                   "serial line 1460 at the first line it sends");
  faults->add_option("--fault-telnet-storm-before-banner",
                     f.telnetStormBeforeBanner,
                     "N: N more negotiation sequences ahead of the banner's "
                     "line end. Library: answers them and logs in (0) while "
                     "the banner line stays under 64 KiB (about 20000)");
  faults->add_option("--fault-telnet-storm-mid-reply", f.telnetStormMidReply,
                     "N: the next N replies carry two lines of negotiation "
                     "after their first line (ahead of the prompt when the "
                     "reply is the prompt alone). Library: answers them; "
                     "settings, control, STATUS, APM reads and MEASURE give "
                     "0 with the right values; a LOG try fails and is "
                     "retried (0 unless 16 tries carry it: 9)");
  faults->add_flag("--fault-byte-at-a-time", f.byteAtATime,
                   "every byte in its own write, 0.2 ms apart. Library: 0, "
                   "slower");
  faults->add_option("--fault-slow-line", f.slowLineDelayMs,
                     "MS: a pause of MS before every line the unit sends. "
                     "Library: 0 while MS stays under its wait bound, else "
                     "1460");
  faults->add_option("--fault-slow-long-op", f.slowLongOpSeconds,
                     "S: FACTORY, RESET, FBACKUP, FRESTORE, FILLSRAMDEFAULT "
                     "and DLFIRM take S seconds before the prompt. Library: "
                     "0 within ODU_LONG_TIMEOUT_MS, else 1460");
}

// The secrets and the endpoint into the options; false, with a message,
// when they do not do.
bool Finish(CommandLine& cl) {
  odusim::Options& options = cl.options;
  // The sources are tried in order and the first failure ends the check, so with two bad secret
  // files only the console one is reported.
  if (!ResolveSecret(cl.console, &options.password) ||
      !ResolveSecret(cl.firmware, &options.firmwarePassword))
    return false;
  // Runs with --no-telnet too, so a malformed --telnet stops the program even when no Telnet
  // console is wanted.
  if (!ParseEndpoint(cl.telnet, &options.telnetHost, &options.telnetPort)) {
    std::fprintf(stderr, "odu-sim: --telnet wants HOST:PORT, not %s\n",
                 cl.telnet.c_str());
    return false;
  }
  options.telnet = !cl.noTelnet;
  // Naming a link is enough to turn the serial console on, without --pty. --baud and
  // --serial-shell alone do not.
  options.serial = cl.pty || !options.serialLink.empty();
  return true;
}

// Runs the unit until SIGINT or SIGTERM.
int Serve(const odusim::Options& options) {
  // The unit's thread inherits the mask, so the signals reach sigwait here.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Has to come before the Simulator is built, as threads take the mask they are created under. A
  // signal that arrives while the unit is still starting stays pending, and sigwait picks it up at
  // once, so an early stop request isn't lost.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  odusim::Simulator simulator(options);
  if (!simulator.Start()) return 1;
  if (options.telnet)
    std::printf("odu-sim: telnet %s:%u\n", options.telnetHost.c_str(),
                simulator.telnetPort());
  if (options.serial) {
    std::printf("odu-sim: serial %s\n", simulator.serialPath().c_str());
    if (!options.serialLink.empty())
      std::printf("odu-sim: serial link %s\n", options.serialLink.c_str());
  }
  // Printed last, so that a script waiting for this line has already read the addresses above it.
  std::printf("odu-sim: ready\n");
  // Into a pipe, stdout is normally buffered in full. Without the flush these lines would sit in
  // the buffer while sigwait blocks, and a waiting script would hang.
  std::fflush(stdout);

  int received = 0;
  // Takes the signal in ordinary code and not in a handler, so Stop is free to do work that is not
  // allowed in one, such as writing files.
  sigwait(&signals, &received);
  simulator.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared ahead of app, which holds references into it, so that it is destroyed after app.
  CommandLine cl;
  CLI::App app{
      "odu-sim: a simulated measuring unit (console over Telnet and "
      "a serial pseudo-terminal)"};
  app.footer(kFooter);
  AddConsoleOptions(app, cl);
  AddSecretOptions(app, cl);
  AddUnitOptions(app, cl.options);
  AddFaultOptions(app, cl.options.faults);
  // The macro returns from main by itself on a parse error or after --help, so Finish sees only a
  // command line that parsed.
  CLI11_PARSE(app, argc, argv);
  // Exit code 2 means a bad secret file or endpoint, while Serve returns 1 when the unit does not
  // start.
  if (!Finish(cl)) return 2;
  return Serve(cl.options);
}
