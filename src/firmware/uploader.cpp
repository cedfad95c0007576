#include "firmware/uploader.h"

#include <utility>

#include "firmware/image_check.h"
#include "platform/ftp_upload.h"
#include "platform/progress_window.h"

namespace rv4410 {

namespace {

constexpr uintptr_t kSetRange = 1;
constexpr uintptr_t kSetPosition = 0;

}  // namespace

CFirmwareUploader::CFirmwareUploader(std::string serverAddress_, HWND window_,
                                     uint32_t message_,
                                     const Settings& settings)
    : window(window_),
      message(message_),
      serverAddress(std::move(serverAddress_)),
      settings_(settings) {
  SetRange(0, 110);
}

CFirmwareUploader::~CFirmwareUploader() { SetRange(0, 0); }

void CFirmwareUploader::SetRange(uint16_t low, uint16_t high) {
  if (!platform::IsProgressWindow(window)) return;
  // MAKELPARAM: a 32-bit value, zero-extended to the width of lParam.
  const uint32_t both = uint32_t{high} << 16 | low;
  platform::SendProgressMessage(window, message, kSetRange,
                                static_cast<intptr_t>(both));
}

void CFirmwareUploader::SetPosition(int16_t position) {
  if (!platform::IsProgressWindow(window)) return;
  platform::SendProgressMessage(window, message, kSetPosition,
                                static_cast<intptr_t>(position));
}

Result CFirmwareUploader::CheckFile(const char* file) {
  return CheckFirmwareImage(file, nullptr, nullptr);
}

Result CFirmwareUploader::Upload(const char* file) {
  SetRange(0, 110);
  Result r = CheckFile(file);
  SetPosition(5);
  if (r == 0) {
    platform::FtpUploadRequest request;
    request.host = serverAddress;
    request.port = settings_.ftpPort;
    request.user = kFirmwareUser;
    request.password = settings_.firmwarePassword;
    request.directory = kFirmwareFolder;
    request.remoteName = kFirmwareRemoteName;
    request.localPath = file;
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.replyTimeoutMs = settings_.timeoutMs;
    r = platform::CurrentFtpUploader().PutFile(request);
  }
  SetPosition(10);
  return r;
}

}  // namespace rv4410
