// Firmware installation from a file and the default fill, both reporting
// progress to the caller's window.
#include <string>

#include "connection/line_text.h"
#include "connection/odu_net.h"
#include "firmware/uploader.h"
#include "platform/clock.h"
#include "platform/progress_window.h"

namespace rv4410 {

namespace {

constexpr char kPasswordPrompt[] = "Password: ";
constexpr char kMissingImagePrompt[] = "system.bin: ";
constexpr int kFillSeconds = 120;

// The position a progress line reports: the decimal number behind its first
// "(", plus the 10 that the upload took; null for a line without "(".
bool ProgressPosition(const std::string& line, int16_t* position) {
  const size_t open = line.find('(');
  if (open == std::string::npos) return false;
  const uint16_t n =
      static_cast<uint16_t>(ParseDecimal(line.c_str() + open + 1));
  *position = static_cast<int16_t>(static_cast<uint16_t>(n + 10));
  return true;
}

}  // namespace

Result COduNet::UpdateFirmware(const char* file, HWND window,
                               uint32_t message) {
  std::string address;
  Result r = socket.PeerAddress(&address);
  if (r != 0) return r;
  CFirmwareUploader uploader(address, window, message, settings_);
  // A failed store leaves no image or a truncated one: never install it.
  r = uploader.Upload(file);
  if (r != 0) return r;

  LongOperation scope(*this);
  trace_.AddSecret(settings_.firmwarePassword);
  r = SendLine("DLFIRM");
  if (r != 0) return r;
  std::string line;
  for (;;) {
    r = ReadLine(&line);
    if (line.empty()) {
      if (r != 0) return r;
      continue;
    }
    Result error = ParseErrorLine(line.c_str());
    if (error != 0) return error;
    if (IsPrompt(line.c_str())) return 0;
    if (EqualsNoCase(line, kPasswordPrompt)) {
      Result sent = SendLine(settings_.firmwarePassword.c_str());
      if (sent != 0) return sent;
    } else if (EqualsNoCase(line, kMissingImagePrompt)) {
      return err::kFileNotFound;
    } else {
      int16_t position = 0;
      if (ProgressPosition(line, &position)) uploader.SetPosition(position);
    }
    // A failed read ends the dialogue even after a part line: reading on
    // would wait out another long bound on a silent unit, or read past an
    // over-long line and report the install as done.
    if (r != 0) return r;
  }
}

Result COduNet::FillSramDefault(HWND window, uint32_t message) {
  LongOperation scope(*this);
  Result r = Execute("RESET");
  if (r != 0) return r;
  r = SendLine("FILLSRAMDEFAULT");
  if (r != 0) return r;
  if (platform::IsProgressWindow(window)) {
    platform::SendProgressMessage(window, message, 1,
                                  static_cast<intptr_t>(kFillSeconds << 16));
    // The unit fills for two minutes without a word; the positions only
    // show time passing.
    for (int i = 0; i < kFillSeconds; ++i) {
      platform::SendProgressMessage(window, message, 0, i);
      platform::CurrentClock().SleepMs(1000);
    }
    platform::SendProgressMessage(window, message, 1, 0);
  }
  return ReadPairsUntilPrompt(
      [](const std::string& joined) { return ParseErrorLine(joined.c_str()); });
}

}  // namespace rv4410
