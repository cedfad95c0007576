// Settings commands: one console line each, run with Execute.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/calendar.h"
#include "base/text.h"
#include "commands/commands.h"

namespace rv4410 {

namespace {

constexpr uint32_t kNtpWordA = 21;
constexpr uint32_t kNtpWordB = 22;

// Each address in a buffer of its own: one shared buffer, as inet_ntoa
// keeps, would send the last address three times.
struct DottedAddress {
  explicit DottedAddress(uint32_t network) {
    uint8_t b[4];
    std::memcpy(b, &network, sizeof b);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  }
  char text[16];
};

// "<verb> <text>" for a text that the unit later echoes inside its STATUS
// reply: a line break would end the command early, and ": ", "> " or "# "
// would end a reply line there (and could pose as a prompt).
Result BuildTextCommand(const char* verb, const std::string& text,
                        std::string* command) {
  if (text.find_first_of("\r\n") != std::string::npos)
    return err::kInvalidParameter;
  for (const char* pair : {": ", "> ", "# "})
    if (text.find(pair) != std::string::npos) return err::kInvalidParameter;
  *command = std::string(verb) + " " + text;
  if (command->size() > kMaxLineText) return err::kInvalidParameter;
  return 0;
}

}  // namespace

namespace commands {

Result SetIpAddress(Console& console, const OduIpSettings* s) {
  const DottedAddress ip(s->ipAddress), mask(s->subnetMask),
      gateway(s->defaultGateway);
  char command[80];
  std::snprintf(command, sizeof command, "SETIP %s, %s, %s, %u", ip.text,
                mask.text, gateway.text, s->dhcp);
  return console.Execute(command);
}

Result SetPassword(Console& console, const char* password) {
  const std::string text = Trim(password);
  std::string command;
  Result r = BuildTextCommand("PASSWORD", text, &command);
  if (r != 0) return r;
  if (!text.empty()) console.AddSecret(text);
  return console.Execute(command.c_str());
}

Result SetNtpServer(Console& console, const char* server) {
  const std::string text = Trim(server);
  if (!text.empty()) {
    std::string command;
    Result r = BuildTextCommand("NTP", text, &command);
    if (r != 0) return r;
    return console.Execute(command.c_str());
  }
  // No name: the unit keeps the server in words 21 and 22; fold 21 into 22
  // so that their sum stays and 21 reads 0.
  uint32_t a = 0, b = 0;
  Result r = ReadWord(console, kNtpWordA, &a);
  if (r == 0) r = ReadWord(console, kNtpWordB, &b);
  if (r == 0) r = WriteWord(console, kNtpWordA, 0);
  if (r == 0) r = WriteWord(console, kNtpWordB, a + b);
  return r;
}

Result SetPeriod(Console& console, uint32_t period) {
  return console.Execute(("PERIOD " + std::to_string(period)).c_str());
}

Result SetMode(Console& console, int32_t mode) {
  return console.Execute(mode ? "MODE L" : "MODE S");
}

Result SetPfail(Console& console, int32_t pfail) {
  return console.Execute(pfail ? "PFAIL C" : "PFAIL H");
}

Result SetFanCtrl(Console& console, int32_t fan) {
  return console.Execute(fan == 0 ? "FAN H" : fan == 2 ? "FAN A" : "FAN R");
}

// Times before 1970 are refused on every build, as the Windows C runtime
// refuses them.
Result SetTime(Console& console, int32_t time) {
  if (time < 0) return err::kInvalidParameter;
  const CivilTime t = CivilFromSeconds(time);
  char command[48];
  std::snprintf(command, sizeof command,
                "Date %04lld.%02d.%02d, %02d:%02d:%02d",
                static_cast<long long>(t.year), t.month, t.day, t.hour,
                t.minute, t.second);
  return console.Execute(command);
}

}  // namespace commands

}  // namespace rv4410
