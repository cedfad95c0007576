// The firmware commands over a console: the image to the unit's FTP server
// and the install dialogue, and the default fill, both reporting progress to
// the caller's window.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "firmware/uploader.h"
#include "platform/clock.h"
#include "platform/ftp_upload.h"
#include "platform/progress_window.h"
#include "rv4410.h"

namespace rv4410::commands {

// What the firmware steps ask of the OS.
struct FirmwareServices {
  platform::FtpUploader& ftp;
  platform::ProgressWindows& windows;
  platform::Clock& clock;
};

// The image to the unit's FTP server at the console's peer address, then
// the install dialogue.
Result UpdateFirmware(Console& console, const FirmwareAccess& access,
                      const FirmwareServices& os, const char* file, HWND window,
                      uint32_t message);
Result FillSramDefault(Console& console, const FirmwareServices& os,
                       HWND window, uint32_t message);

}  // namespace rv4410::commands
