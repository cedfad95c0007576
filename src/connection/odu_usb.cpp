// The USB serial connection. Sections: open and close, the serial line
// (SendLine, ReadByte), the serial login dialogue.
#include "connection/odu_usb.h"

#include <cstring>
#include <utility>

#include "connection/line_text.h"
#include "platform/clock.h"
#include "platform/usb_port_discovery.h"

namespace rv4410 {

namespace {

constexpr int kLineGapMs = 50;
constexpr int kLoginPromptWaitMs = 1000;
// A unit that chatters for ever cannot hold the host in the dialogue.
constexpr int kMaxLoginAnswers = 64;

}  // namespace

COduUsb::COduUsb() : COduUsb(platform::OpenSerialPort) {}

COduUsb::COduUsb(PortOpener opener) : opener_(std::move(opener)) {}

// The port goes with the connection (library unload destroys connections
// without Close); no "LOGOUT" is sent here.
COduUsb::~COduUsb() = default;

// ---- open and close -------------------------------------------------------

Result COduUsb::Open(const char* /*target*/, const char* password) {
  std::string device = settings_.serialPort;
  if (device.empty()) {
    Result r = platform::FindUnitSerialPort(settings_.usbVendorId, &device);
    if (r != 0) return r;
  }
  Close();
  broken_ = 0;
  std::unique_ptr<platform::SerialPort> port;
  Result r = opener_(device, byteTimeoutMs_, &port);
  if (r != 0) return r == err::kFileNotFound ? err::kNotReady : r;
  port_ = std::move(port);
  port_->ResetDevice();
  r = Login(password);
  if (r != 0) {
    Close();
    return r;
  }
  return 0;
}

Result COduUsb::Close() {
  if (!port_) return 0;
  // A broken line must not be completed by "LOGOUT".
  if (broken_ == 0) SendLine("LOGOUT");
  port_.reset();
  return 0;
}

Result COduUsb::UpdateFirmware(const char* file, HWND window,
                               uint32_t message) {
  return COdu::UpdateFirmware(file, window, message);
}

// ---- the serial line ------------------------------------------------------

Result COduUsb::FailLine(Result r, bool partLineSent) {
  if (partLineSent) broken_ = r;
  return r;
}

// Lines of any length go out: the echo is read into a buffer of the line's
// size, so the network connection's 254-character limit does not apply.
Result COduUsb::SendLine(const char* text) {
  Result r = ValidateConsoleLine(text);
  if (r != 0) return r;
  if (broken_ != 0) return broken_;
  if (!port_) return err::kInvalidHandle;

  platform::CurrentClock().SleepMs(kLineGapMs);
  port_->Purge();

  const size_t length = std::strlen(text);
  size_t moved = 0;
  if (length > 0) {
    r = port_->Write(text, length, &moved);
    if (moved > 0) trace_.Sent(text, moved);
    if (r != 0) return FailLine(r, moved > 0);
    if (moved < length) return FailLine(err::kTimeout, moved > 0);
    // The whole echo, or the unit would hand its rest to the next
    // ReadLine as if it were the reply.
    std::string echo(length, '\0');
    r = port_->Read(&echo[0], length, byteTimeoutMs_, &moved);
    if (moved > 0) trace_.Received(echo.data(), moved);
    if (r != 0) return FailLine(r, true);
    if (moved < length) return FailLine(err::kTimeout, true);
  }

  const char lineFeed = '\n';
  r = port_->Write(&lineFeed, 1, &moved);
  if (moved > 0) trace_.Sent(&lineFeed, 1);
  if (r != 0 || moved != 1) {
    return FailLine(r != 0 ? r : err::kTimeout, length > 0 && moved == 0);
  }
  // The unit answers the line feed with CR LF.
  char lineEnd[2];
  r = port_->Read(lineEnd, sizeof lineEnd, byteTimeoutMs_, &moved);
  if (moved > 0) trace_.Received(lineEnd, moved);
  if (r != 0) return r;
  if (moved < sizeof lineEnd) return err::kTimeout;
  return 0;
}

Result COduUsb::ReadByte(uint8_t* byte) {
  if (broken_ != 0) return broken_;
  if (!port_) return err::kInvalidHandle;
  uint8_t b = 0;
  size_t got = 0;
  Result r = port_->Read(&b, 1, byteTimeoutMs_, &got);
  if (r != 0) return r;
  if (got == 0) return err::kTimeout;
  trace_.Received(&b, 1);
  *byte = b;
  return 0;
}

// ---- login ----------------------------------------------------------------

namespace {

enum class LoginStep {
  kLoggedInAlready,  // the prompt: log out, then start over
  kRootShell,
  kRefused,
  kLoginPrompt,
  kPasswordPrompt,
  kBanner,  // logged in
  kOther,
};

// The first row that matches the whole line; all but the prompt ignore case.
LoginStep ClassifyLoginLine(COduNet& unit, const std::string& line) {
  if (unit.IsPrompt(line.c_str())) return LoginStep::kLoggedInAlready;
  if (line == "# ") return LoginStep::kRootShell;
  if (EqualsNoCase(line, "Incorrect Password. Please try again"))
    return LoginStep::kRefused;
  for (const char* login :
       {"molva login: ", "Welcome to MOLVA", "lva login: ", "lcome to MOLVA"})
    if (EqualsNoCase(line, login)) return LoginStep::kLoginPrompt;
  if (EqualsNoCase(line, "PASSWORD\t: ") || EqualsNoCase(line, "ASSWORD\t: "))
    return LoginStep::kPasswordPrompt;
  if (EqualsNoCase(line, "Model\t\t: ")) return LoginStep::kBanner;
  return LoginStep::kOther;
}

}  // namespace

Result COduUsb::Login(const char* password) {
  Result r = SendLine("");
  if (r != 0) return r;
  bool refusedOnce = false;
  std::string line;
  for (int answered = 0;; ++answered) {
    // A failed read leaves an empty or partial line, which is answered like
    // any other; the answer's own SendLine then reports a dead line.
    ReadLine(&line);
    if (line.empty()) ReadLine(&line);

    const LoginStep step = ClassifyLoginLine(*this, line);
    if (step == LoginStep::kBanner) return 0;
    if (step == LoginStep::kRefused && refusedOnce)
      return err::kInvalidPassword;
    if (answered == kMaxLoginAnswers) return err::kServiceDisabled;

    const char* reply = "";
    switch (step) {
      case LoginStep::kLoggedInAlready:
        SendLine("LOGOUT");
        break;
      case LoginStep::kRootShell:
        reply = "exit";
        break;
      case LoginStep::kRefused:
        refusedOnce = true;
        break;
      case LoginStep::kLoginPrompt:
        platform::CurrentClock().SleepMs(kLoginPromptWaitMs);
        reply = "odu";
        break;
      case LoginStep::kPasswordPrompt:
        if (password) trace_.AddSecret(password);
        reply = password;
        break;
      default:
        break;
    }
    r = SendLine(reply);
    if (r != 0) return r;
  }
}

}  // namespace rv4410
