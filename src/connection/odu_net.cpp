// Each operation of the network connection goes to its command over the
// console; what is the connection's own is opening and closing its link.
#include "connection/odu_net.h"

#include "base/text.h"
#include "calibration/sensor_transfer.h"
#include "commands/commands.h"

namespace rv4410 {

namespace {

// The low-speed limit and its time window are handed over together with the ordinary timeout, all
// taken from the settings when the link is made; the link is not connected until Open.
std::unique_ptr<Link> MakeTelnetLink(const Settings& settings,
                                     const platform::Services& services,
                                     ByteTap& trace) {
  return std::make_unique<TelnetLink>(
      services, trace, settings.timeoutMs,
      LowSpeedLimit{settings.lowSpeedLimit, settings.lowSpeedTimeMs});
}

}  // namespace

COduNet::COduNet(const Settings& settings, const platform::Services& services,
                 TraceFiles& traces)
    : COduNet(settings, services, traces,
              [&settings](const platform::Services& os, ByteTap& trace) {
                // Capturing settings by reference is enough, because the constructor delegated to
                // calls this function while it initialises link_, when the caller's settings still
                // exist.
                return MakeTelnetLink(settings, os, trace);
              }) {}

// Members are initialised in the order the class declares them, not in the order of this list.
// services_ and trace_ must therefore be declared before link_, which is made from them, and
// settings_, trace_ and link_ before console_, which is built on all three. Reordering the
// declarations would hand out objects not yet constructed.
COduNet::COduNet(const Settings& settings, const platform::Services& services,
                 TraceFiles& traces, const MakeLink& makeLink)
    : settings_(settings),
      services_(services),
      trace_(traces),
      link_(makeLink(services_, trace_)),
      console_(*link_, trace_, settings_.timeoutMs, settings_.longTimeoutMs) {
  trace_.Start(*services_.files, settings_.tracePath);
  // A borrowed pointer: link_ keeps the ownership. It lets CallStarts in the base class reach this
  // link, so replacing link_ later would require setting callLink_ again.
  callLink_ = link_.get();
}

COduNet::~COduNet() = default;

// Checks come first, then the secret is registered, then the link connects and the login runs. A
// failed connect returns at once, since there is no session to log out of; a failed login goes
// through Close, so the link does not stay open behind an error.
Result COduNet::Open(const char* target, const char* password) {
  if (!target || !password) return err::kInvalidParameter;
  // Refused before any byte goes to the unit.
  if (ValidateConsoleLine(password) != 0) return err::kInvalidParameter;
  // Masked from the first byte: a unit may show it before it asks for it.
  console_.AddSecret(password);
  std::string host;
  uint16_t port = 0;
  if (!SplitNetworkTarget(target, settings_.telnetPort, &host, &port))
    return err::kInvalidParameter;
  Result r = link().Connect(host.c_str(), port, settings_.connectTimeoutMs);
  if (r != 0) return r;
  r = Login(password);
  if (r != 0) (void)Close();  // the login's failure is the answer
  return r;
}

Result COduNet::Login(const char* password) {
  return commands::NetLogin(console_, *services_.clock, password);
}

// The logout is a courtesy to the unit: whether it arrives or not, the
// connection ends here, so a unit that has already dropped it (after a
// reboot, say) does not make the close fail.
Result COduNet::Close() {
  (void)console_.SendLine("LOGOUT");
  link_->Close();
  // The result is always 0, which is why Open keeps the login's code in r and does not take the
  // answer from here.
  return 0;
}

// Dereferences the FTP, window and clock services without a check, so all three must be set before
// a firmware update or an SRAM fill is asked for.
commands::FirmwareServices COduNet::firmwareServices() const {
  return {*services_.ftp, *services_.windows, *services_.clock};
}

// This and the forwarders below hand their arguments on unchecked and return the command's result
// unchanged, so any test for null or range is the command's to make. They share the one console_,
// so two commands running at once would mix their lines; the base class's busy flag is there to
// prevent that.
Result COduNet::GetStatus(OduStatus* status) {
  return commands::GetStatus(console_, status);
}
Result COduNet::GetSensor(OduSensor* sensors) {
  return commands::GetSensor(console_, sensors);
}
Result COduNet::GetUserText(char* buffer, int32_t size) {
  return commands::GetUserText(console_, buffer, size);
}
Result COduNet::GetPHD(OduPhdRecord* records, uint32_t start, uint32_t count) {
  return commands::GetPHD(console_, records, start, count);
}
Result COduNet::ReadWord(uint32_t address, uint32_t* value) {
  return commands::ReadWord(console_, address, value);
}
Result COduNet::SetIpAddress(const OduIpSettings* settings) {
  return commands::SetIpAddress(console_, settings);
}
Result COduNet::SetPassword(const char* password) {
  return commands::SetPassword(console_, password);
}
Result COduNet::SetNtpServer(const char* server) {
  return commands::SetNtpServer(console_, server);
}
Result COduNet::SetPeriod(uint32_t period) {
  return commands::SetPeriod(console_, period);
}
Result COduNet::SetMode(int32_t mode) {
  return commands::SetMode(console_, mode);
}
Result COduNet::SetPfail(int32_t pfail) {
  return commands::SetPfail(console_, pfail);
}
Result COduNet::SetFanCtrl(int32_t fan) {
  return commands::SetFanCtrl(console_, fan);
}
Result COduNet::SetTime(int32_t time) {
  return commands::SetTime(console_, time);
}
Result COduNet::SetSensor(const OduSensor* sensors) {
  return commands::SetSensor(console_, sensors);
}
Result COduNet::SetUserText(const char* text) {
  return commands::SetUserText(console_, text);
}
Result COduNet::WriteWord(uint32_t address, uint32_t value) {
  return commands::WriteWord(console_, address, value);
}
Result COduNet::MeasurePHD(OduPhdRecord* record) {
  return commands::MeasurePHD(console_, record);
}
Result COduNet::Reboot() { return commands::Reboot(console_); }
Result COduNet::Factory() { return commands::Factory(console_); }
Result COduNet::Reset() { return commands::Reset(console_); }
// The command gets the connection's clock service besides now, so the time source can be replaced
// along with the other services.
Result COduNet::Start(int32_t now) {
  return commands::Start(console_, *services_.clock, now);
}
Result COduNet::Stop() { return commands::Stop(console_); }
Result COduNet::SaveToFlash() { return commands::SaveToFlash(console_); }
Result COduNet::RestorFromFlash() {
  return commands::RestorFromFlash(console_);
}

Result COduNet::UpdateFirmware(const char* file, HWND window,
                               uint32_t message) {
  FirmwareAccess access;
  access.ftpPort = settings_.ftpPort;
  access.ftpMode = settings_.ftpMode;
  access.password = settings_.firmwarePassword;
  access.connectTimeoutMs = settings_.connectTimeoutMs;
  // The unit's FTP server confirms a stored image only once it is written.
  access.replyTimeoutMs = settings_.longTimeoutMs;
  access.dataTimeoutMs = settings_.timeoutMs;
  return commands::UpdateFirmware(console_, access, firmwareServices(), file,
                                  window, message);
}

Result COduNet::FillSramDefault(HWND window, uint32_t message) {
  return commands::FillSramDefault(console_, firmwareServices(), window,
                                   message);
}

// The line and byte primitives go to the same console_ the commands use, so a caller that mixes
// them with commands reads from one stream: a reply line taken here is gone for the next command.
Result COduNet::SendLine(const char* text) { return console_.SendLine(text); }
Result COduNet::ReadLine(std::string* line) { return console_.ReadLine(line); }
Result COduNet::ReadByte(uint8_t* byte) { return console_.ReadByte(byte); }
Result COduNet::Execute(const char* command) {
  return console_.Execute(command);
}
int32_t COduNet::IsPrompt(const char* line) {
  // Gives exactly 1 or 0, the integer form this interface's callers receive.
  return Console::IsPrompt(line) ? 1 : 0;
}

}  // namespace rv4410
