// The USB serial connection: the network connection's console logic and
// commands over the unit's virtual serial port.
#pragma once

#include <memory>

#include "connection/odu_net.h"

namespace rv4410 {

namespace platform {
class SerialPort;
}

class COduUsb : public COduNet {
 public:
  COduUsb();
  ~COduUsb() override;

  Result Open(const char* target, const char* password) override;
  Result Close() override;
  Result UpdateFirmware(const char* file, HWND window,
                        uint32_t message) override;
  Result SendLine(const char* text) override;
  Result Login(const char* password) override;
  Result ReadByte(uint8_t* byte) override;

 private:
  std::unique_ptr<platform::SerialPort> port_;
};

}  // namespace rv4410
