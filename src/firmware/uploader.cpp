#include "firmware/uploader.h"

#include <utility>

#include "firmware/image_check.h"

namespace rv4410 {

namespace {

constexpr uintptr_t kSetRange = 1;
constexpr uintptr_t kSetPosition = 0;

}  // namespace

// Keeps references to access, ftp and windows, so all three must outlive the uploader.
CFirmwareUploader::CFirmwareUploader(std::string serverAddress_, HWND window_,
                                     uint32_t message_,
                                     const FirmwareAccess& access,
                                     platform::FtpUploader& ftp,
                                     platform::ProgressWindows& windows)
    : window(window_),
      message(message_),
      serverAddress(std::move(serverAddress_)),
      access_(access),
      ftp_(ftp),
      windows_(windows) {
  SetRange(0, 110);
}

CFirmwareUploader::~CFirmwareUploader() { SetRange(0, 0); }

// The high bound goes into the upper 16 bits: 0 to 110 is sent as 110 * 65536 = 7208960.
void CFirmwareUploader::SetRange(uint16_t low, uint16_t high) {
  if (!windows_.IsWindow(window)) return;
  // MAKELPARAM: a 32-bit value, zero-extended to the width of lParam.
  const uint32_t both = uint32_t{high} << 16 | low;
  windows_.Send(window, message, kSetRange, static_cast<intptr_t>(both));
}

void CFirmwareUploader::SetPosition(int16_t position) {
  if (!windows_.IsWindow(window)) return;
  windows_.Send(window, message, kSetPosition, static_cast<intptr_t>(position));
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
    request.port = access_.ftpPort;
    request.user = kFirmwareUser;
    request.password = access_.password;
    request.directory = kFirmwareFolder;
    request.remoteName = kFirmwareRemoteName;
    request.localPath = file;
    request.mode = access_.ftpMode;
    request.connectTimeoutMs = access_.connectTimeoutMs;
    request.replyTimeoutMs = access_.replyTimeoutMs;
    request.dataTimeoutMs = access_.dataTimeoutMs;
    r = ftp_.PutFile(request);
  }
  SetPosition(10);
  return r;
}

}  // namespace rv4410
