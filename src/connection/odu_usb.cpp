#include "connection/odu_usb.h"

#include "platform/serial_port.h"

namespace rv4410 {

COduUsb::COduUsb() = default;
COduUsb::~COduUsb() = default;

Result COduUsb::Open(const char* target, const char* password) {
  return COdu::Open(target, password);
}
Result COduUsb::Close() { return 0; }
Result COduUsb::UpdateFirmware(const char* file, HWND window, uint32_t message) {
  return COdu::UpdateFirmware(file, window, message);
}
Result COduUsb::SendLine(const char* text) {
  Result r = ValidateConsoleLine(text);
  if (r != 0) return r;
  return COdu::SendLine(text);
}
Result COduUsb::Login(const char* password) { return COdu::Login(password); }
Result COduUsb::ReadByte(uint8_t*) { return err::kReadFault; }

}  // namespace rv4410
