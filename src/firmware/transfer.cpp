// Firmware installation from a file and the default fill, both reporting
// progress to the caller's window.
#include "firmware/transfer.h"

#include <string>

#include "base/text.h"
#include "commands/commands.h"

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

namespace commands {

Result UpdateFirmware(Console& console, const FirmwareAccess& access,
                      const FirmwareServices& os, const char* file, HWND window,
                      uint32_t message) {
  std::string address;
  Result r = console.PeerAddress(&address);
  if (r != 0) return r;
  CFirmwareUploader uploader(address, window, message, access, os.ftp,
                             os.windows);
  // A failed store leaves no image or a truncated one: never install it.
  r = uploader.Upload(file);
  if (r != 0) return r;

  Console::LongOperation scope(console);
  console.AddSecret(access.password);
  r = console.SendLine("DLFIRM");
  if (r != 0) return r;
  return console.ReadReply(ReplyShape::kLines, [&](const ReplyText& reply) {
    const std::string& line = reply.text;
    if (line.empty()) return reply.read;
    const Result error = ParseErrorLine(line.c_str());
    if (error != 0) return error;
    if (EqualsNoCase(line, kPasswordPrompt)) {
      const Result sent = console.SendSecretLine(access.password.c_str());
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
    return reply.read;
  });
}

Result FillSramDefault(Console& console, const FirmwareServices& os,
                       HWND window, uint32_t message) {
  Console::LongOperation scope(console);
  Result r = console.Execute("RESET");
  if (r != 0) return r;
  r = console.SendLine("FILLSRAMDEFAULT");
  if (r != 0) return r;
  if (os.windows.IsWindow(window)) {
    os.windows.Send(window, message, 1,
                    static_cast<intptr_t>(kFillSeconds << 16));
    // The unit fills for two minutes without a word; the positions only
    // show time passing.
    for (int i = 0; i < kFillSeconds; ++i) {
      os.windows.Send(window, message, 0, i);
      os.clock.SleepMs(1000);
    }
    os.windows.Send(window, message, 1, 0);
  }
  return console.ReadReply(ReplyShape::kPairs, [](const ReplyText& reply) {
    return ParseErrorLine(reply.text.c_str());
  });
}

}  // namespace commands

}  // namespace rv4410
