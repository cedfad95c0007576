// One installation from a file: the image check and its FTP transfer, with
// the progress messages to the caller's window. The range 0 to 0 that the
// destructor sends closes every sequence the constructor opened.
#pragma once

#include <cstdint>
#include <string>

#include "connection/settings.h"
#include "platform/result.h"
#include "rv4410.h"

namespace rv4410 {

inline constexpr char kFirmwareFolder[] = "/ramdisk/tmp";
inline constexpr char kFirmwareRemoteName[] = "system.bin";
inline constexpr char kFirmwareUser[] = "root";

class CFirmwareUploader {
 public:
  CFirmwareUploader(std::string serverAddress, HWND window, uint32_t message,
                    const Settings& settings);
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
  const Settings& settings_;
};

}  // namespace rv4410
