// The USB serial connection: the network connection's console operations
// over the unit's virtual serial port.
#pragma once

#include "connection/odu_net.h"
#include "link/serial/serial_link.h"

namespace rv4410 {

class COduUsb : public COduNet {
 public:
  COduUsb(const Settings& settings, const platform::Services& services,
          TraceFiles& traces);
  // Closes the port without logging out.
  ~COduUsb() override;

  Result Open(const char* target, const char* password) override;
  Result Close() override;
  Result UpdateFirmware(const char* file, HWND window,
                        uint32_t message) override;
  Result Login(const char* password) override;

  bool HasPort() const { return serial().IsOpen(); }

 private:
  SerialLink& serial() const { return static_cast<SerialLink&>(*link_); }
};

}  // namespace rv4410
