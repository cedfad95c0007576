// The USB serial connection: the network connection's console logic and
// commands over the unit's virtual serial port.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "connection/odu_net.h"
#include "platform/serial_port.h"

namespace rv4410 {

class COduUsb : public COduNet {
 public:
  using PortOpener =
      std::function<Result(const std::string& device, int readTimeoutMs,
                           std::unique_ptr<platform::SerialPort>* port)>;

  COduUsb();
  // Tests hand in a fake serial port through the opener.
  explicit COduUsb(PortOpener opener);
  // Closes the port without logging out.
  ~COduUsb() override;

  Result Open(const char* target, const char* password) override;
  Result Close() override;
  Result UpdateFirmware(const char* file, HWND window,
                        uint32_t message) override;
  Result SendLine(const char* text) override;
  Result Login(const char* password) override;
  Result ReadByte(uint8_t* byte) override;

  bool HasPort() const { return port_ != nullptr; }

 private:
  // Marks the connection broken when a failure leaves part of a line with
  // the unit, and passes the result on.
  Result FailLine(Result r, bool partLineSent);

  PortOpener opener_;
  // Null while no port is open.
  std::unique_ptr<platform::SerialPort> port_;
  // Non-zero once a line went out in part: the unit holds half a command
  // that any later byte would complete, so nothing more is written.
  Result broken_ = 0;
};

}  // namespace rv4410
