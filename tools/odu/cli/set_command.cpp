// Commands that change a setting or the unit's state. Each reads the status
// back and answers with what the unit now says: a change that did not take
// ends with exit 1 rather than a confirmation the unit does not bear out.
#include <cctype>
#include <chrono>
#include <ctime>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "input_files.h"
#include "terminal.h"

namespace odu {

namespace {

// Only the first character counts, so "log", "L" and "l" all give 'L'. Empty text gives a zero
// character.
char Upper(const std::string& text) {
  return text.empty() ? '\0'
                      : static_cast<char>(
                            std::toupper(static_cast<unsigned char>(text[0])));
}

// What Apply needs for one change: the call that makes it, the test against the status read
// afterwards, and the words for either outcome. The functions may capture locals by reference,
// since Apply runs them before it returns.
struct Change {
  std::string command;  // as typed, for messages: "set mode S"
  std::string doing;    // "setting the mode to S"
  std::function<uint32_t(int32_t)> send;
  std::function<bool(const OduStatus&)> took;  // nothing: no check
  std::vector<std::string> shown;              // status fields to answer with
};

// Why a change may not show, where the status tells.
std::string Hint(const Change& c, const OduStatus& s) {
  // The prefix test covers both "start" and "start --now". Mode 0 is S, as RunSetMode sends it,
  // and a count that has reached the ring size means the log is full.
  if (c.command.rfind("start", 0) == 0 && s.mode == 0 && s.count >= LogRingSize)
    return " (in mode S a full ring stops the logging: reset, or set mode "
           "L)";
  return "";
}

// Opens the unit, sends the change, reads the status and tests it. The fields are picked before
// the test because a failed change reports them as well.
void Apply(const GlobalOptions& g, const Change& c) {
  Unit unit(g);
  Check(c.send(unit.handle()), c.doing);
  const OduStatus s = ReadStatus(unit.handle());
  const std::vector<StatusField> fields =
      SelectFields(StatusFields(s, false), c.shown);
  if (c.took && !c.took(s))
    throw ToolError(c.command + " did not take: the unit now says " +
                    FieldsText(fields) + Hint(c, s));
  ShowFields(g, fields);
}

}  // namespace

void RunSetIp(const GlobalOptions& g, const std::string& address,
              const std::string& mask, const std::string& gateway, bool dhcp) {
  OduIpSettings settings{};
  // Each text is tied to the field it fills. All three are parsed before Apply opens the unit, so
  // one bad address means nothing is sent.
  const std::pair<const std::string*, uint32_t*> parts[] = {
      {&address, &settings.ipAddress},
      {&mask, &settings.subnetMask},
      {&gateway, &settings.defaultGateway}};
  for (const auto& [text, field] : parts) {
    auto parsed = ParseIpv4(*text);
    if (!parsed)
      throw UsageError("'" + *text + "' is not a dotted IPv4 address");
    *field = *parsed;
  }
  settings.dhcp = dhcp ? 1 : 0;
  Apply(g, {"set ip",
            "setting the network address to " + address,
            [&](int32_t h) { return odu_SetIpAddress(h, &settings); },
            [&](const OduStatus& s) {
              // The status is matched field by field; its DHCP value is first reduced to true or
              // false, so a non-zero value other than 1 also counts as on.
              return s.ipAddress == settings.ipAddress &&
                     s.subnetMask == settings.subnetMask &&
                     s.defaultGateway == settings.defaultGateway &&
                     (s.dhcp != 0) == dhcp;
            },
            {"ipAddress", "subnetMask", "defaultGateway", "dhcp"}});
}

// Does not go through Apply, which would show status fields and quote them on failure; here the
// password is compared but not printed.
void RunSetPassword(const GlobalOptions& g, const std::string& file) {
  std::string password;
  if (!file.empty()) {
    password = ReadPasswordFile(file);
  } else {
    // Without a first answer the command ends here. A missing second answer counts as a mismatch,
    // so nothing is sent in either case.
    auto first = PromptSecret("New console password: ");
    if (!first)
      throw UsageError(
          "no terminal to ask for the new password: give --file FILE");
    auto again = PromptSecret("Once more: ");
    if (!again || *again != *first)
      throw UsageError("the two passwords differ; nothing changed");
    password = *first;
  }
  if (password.empty())
    throw UsageError("the new password is empty; nothing changed");
  Unit unit(g);
  Check(odu_SetPassword(unit.handle(), password.c_str()),
        "setting the password");
  const OduStatus s = ReadStatus(unit.handle());
  // The result is taken before the next line overwrites the password with zero bytes; a later
  // comparison would test against zeros.
  const bool took = FixedField(s.password) == password;
  password.assign(password.size(), '\0');
  if (!took)
    throw ToolError(
        "set password did not take: the unit's status shows "
        "another password");
  if (g.json)
    PrintJson(g, {{"passwordChanged", true}});
  else
    std::cout << "console password changed; the next login needs the new "
                 "one\n";
}

// The name must read back exactly: one the unit stores cut or altered is reported as not taken.
void RunSetNtp(const GlobalOptions& g, const std::string& server) {
  Apply(g,
        {"set ntp",
         "setting the time server to '" + server + "'",
         [&](int32_t h) { return odu_SetNtpServer(h, server.c_str()); },
         [&](const OduStatus& s) { return FixedField(s.ntpServer) == server; },
         {"ntpServer"}});
}

void RunSetPeriod(const GlobalOptions& g, uint32_t seconds) {
  const std::string text = std::to_string(seconds);
  Apply(g, {"set period " + text,
            "setting the period to " + text + " s",
            [&](int32_t h) { return odu_SetPeriod(h, seconds); },
            [&](const OduStatus& s) {
              return static_cast<uint32_t>(s.period) == seconds;
            },
            {"period"}});
}

void RunSetMode(const GlobalOptions& g, const std::string& mode) {
  // Whatever does not begin with L becomes mode 0, S, while the message keeps the typed letter, so
  // the caller must let only valid modes through.
  const int32_t flag = Upper(mode) == 'L' ? 1 : 0;
  const std::string letter(1, Upper(mode));
  Apply(g, {"set mode " + letter,
            "setting the mode to " + letter,
            [&](int32_t h) { return odu_SetMode(h, flag); },
            [&](const OduStatus& s) { return s.mode == flag; },
            {"mode"}});
}

void RunSetPfail(const GlobalOptions& g, const std::string& pfail) {
  const int32_t flag = Upper(pfail) == 'C' ? 1 : 0;
  const std::string letter(1, Upper(pfail));
  Apply(g, {"set pfail " + letter,
            "setting the power-fail mode to " + letter,
            [&](int32_t h) { return odu_SetPfail(h, flag); },
            [&](const OduStatus& s) { return s.pfail == flag; },
            {"pfail"}});
}

void RunSetFan(const GlobalOptions& g, const std::string& fan) {
  const char c = Upper(fan);
  // H is 0, R is 1 and every other letter 2, and the same code must come back in the status.
  const int32_t code = c == 'H' ? 0 : c == 'R' ? 1 : 2;
  Apply(g, {"set fan " + std::string(1, c),
            "setting the fan control to " + std::string(1, c),
            [&](int32_t h) { return odu_SetFanCtrl(h, code); },
            [&](const OduStatus& s) { return s.fan == code; },
            {"fan"}});
}

void RunSetTime(const GlobalOptions& g, const std::string& when) {
  int64_t t = 0;
  if (when == "now") {
    t = static_cast<int64_t>(std::time(nullptr));
  } else {
    auto parsed = ParseTime(when);
    if (!parsed)
      throw UsageError("'" + when +
                       "' is not now, a count of seconds or a UTC time such "
                       "as 2024-03-05T07:08:09Z");
    t = *parsed;
  }
  // Checked while still 64 bits wide: the casts to int32_t below would turn 2147483648, one second
  // past the limit, into a negative time.
  if (t < 0 || t > INT32_MAX)
    throw UsageError("the unit's clock runs from 1970 to 2038-01-19");
  // Taken before the session opens, so connecting counts as elapsed time. With t = 1000 and a
  // check 3.4 seconds later, elapsed is 3 and clock values from 1000 to 1005 pass.
  const auto sent = std::chrono::steady_clock::now();
  Apply(g,
        {"set time",
         "setting the clock to " + FormatTime(static_cast<int32_t>(t)) + " UTC",
         [&](int32_t h) { return odu_SetTime(h, static_cast<int32_t>(t)); },
         [&](const OduStatus& s) {
           // The unit's clock runs on while the status is read.
           const int64_t elapsed =
               std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::steady_clock::now() - sent)
                   .count();
           return s.time >= t && s.time <= t + elapsed + 2;
         },
         {"time", "unixTime"}});
}

// A word that matches no branch sends nothing. The flag matters for start alone, where it is
// passed on as 1 or 0 and changes the command name in messages.
void RunControl(const GlobalOptions& g, const std::string& which, bool now) {
  using Took = std::function<bool(const OduStatus&)>;
  const Took started = [](const OduStatus& s) { return s.measurement != 0; };
  const Took stopped = [](const OduStatus& s) { return s.measurement == 0; };
  const Took emptied = [](const OduStatus& s) { return s.count == 0; };
  // Shown after the commands that have no test of their own, so the reader can judge the resulting
  // settings.
  const std::vector<std::string> settings = {
      "measuring", "period", "mode", "pfail", "fan", "ntpServer", "count"};
  if (which == "start") {
    Apply(g, {now ? "start --now" : "start",
              "starting the measurement",
              [&](int32_t h) { return odu_Start(h, now ? 1 : 0); },
              started,
              {"measuring", "count", "next"}});
  } else if (which == "stop") {
    Apply(g, {"stop",
              "stopping the measurement",
              odu_Stop,
              stopped,
              {"measuring", "count"}});
  } else if (which == "reset") {
    // Asked before Apply opens the unit. The test afterwards wants an empty log, whatever the unit
    // then says of measuring.
    Confirm(g, "reset", "empties the unit's log");
    Apply(g, {"reset",
              "resetting the unit",
              odu_Reset,
              emptied,
              {"count", "head", "tail", "measuring"}});
  } else if (which == "factory") {
    Confirm(g, "factory", "returns the unit's settings to their factory state");
    // The empty test makes Apply skip its check, as nothing here knows the values the settings
    // should come back with.
    Apply(
        g,
        {"factory", "restoring the factory state", odu_Factory, {}, settings});
  } else if (which == "restore") {
    Confirm(g, "restore",
            "replaces the unit's settings with those saved in its flash");
    Apply(g, {"restore",
              "restoring the settings from flash",
              odu_RestorFromFlash,
              {},
              settings});
  } else if (which == "save") {
    Apply(g, {"save",
              "saving the settings to flash",
              odu_SaveToFlash,
              {},
              settings});
  } else if (which == "reboot") {
    // The unit drops the session: there is no status to read back.
    Unit unit(g);
    Check(odu_Reboot(unit.handle()), "rebooting the unit");
    if (g.json)
      PrintJson(g, {{"rebooting", true}});
    else
      std::cout << "reboot sent; the unit restarts\n";
  }
}

}  // namespace odu
