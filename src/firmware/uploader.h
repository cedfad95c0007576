// One installation from a file: the image check and its FTP transfer, with
// the progress messages to the caller's window. The range 0 to 0 that the
// destructor sends closes every sequence the constructor opened.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/ftp_upload.h"
#include "platform/progress_window.h"
#include "rv4410.h"

namespace rv4410 {

inline constexpr char kFirmwareFolder[] = "/ramdisk/tmp";
inline constexpr char kFirmwareRemoteName[] = "system.bin";
inline constexpr char kFirmwareUser[] = "root";

// The firmware account on the unit and the bounds of the transfer, as the
// connection's settings give them.
struct FirmwareAccess {
  uint16_t ftpPort = 21;
  FtpMode ftpMode = FtpMode::kActiveThenPassive;
  std::string password;
  int connectTimeoutMs = 10000;
  int replyTimeoutMs = 3000;
  int dataTimeoutMs = 3000;
};

class CFirmwareUploader {
 public:
  CFirmwareUploader(std::string serverAddress, HWND window, uint32_t message,
                    const FirmwareAccess& access, platform::FtpUploader& ftp,
                    platform::ProgressWindows& windows);
  ~CFirmwareUploader();
  CFirmwareUploader(const CFirmwareUploader&) = delete;
  CFirmwareUploader& operator=(const CFirmwareUploader&) = delete;

  // Each message goes out only while the window exists, tested every time.
  void SetRange(uint16_t low, uint16_t high);
  void SetPosition(int16_t position);
  Result CheckFile(const char* file);
  // The check, then the transfer to kFirmwareFolder/kFirmwareRemoteName: 0
  // only when the store itself succeeded.
  Result Upload(const char* file);

  HWND window;
  uint32_t message;
  std::string serverAddress;

 private:
  const FirmwareAccess& access_;
  platform::FtpUploader& ftp_;
  platform::ProgressWindows& windows_;
};

}  // namespace rv4410
