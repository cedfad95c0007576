#include "connection/odu_usb.h"

#include <memory>
#include <string>

#include "commands/commands.h"

namespace rv4410 {

COduUsb::COduUsb(const Settings& settings, const platform::Services& services,
                 TraceFiles& traces)
    : COduNet(
          settings, services, traces,
          [&settings](const platform::Services& os, ByteTap& trace) {
            return std::make_unique<SerialLink>(
                os, trace,
                LowSpeedLimit{settings.lowSpeedLimit, settings.lowSpeedTimeMs});
          }) {}

// The port goes with the connection (library unload destroys connections
// without Close); no "LOGOUT" is sent here.
COduUsb::~COduUsb() = default;

Result COduUsb::Open(const char* /*target*/, const char* password) {
  if (ValidateConsoleLine(password) != 0) return err::kInvalidParameter;
  // Masked from the first byte: a unit may show it before it asks for it.
  console().AddSecret(password);
  std::string device = settings_.serialPort;
  if (device.empty()) {
    Result r =
        services_.ports->FindUnitSerialPort(settings_.usbVendorId, &device);
    if (r != 0) return r;
  }
  (void)Close();  // always 0
  Result r = serial().Open(device, settings_.timeoutMs);
  if (r != 0) return r == err::kFileNotFound ? err::kNotReady : r;
  r = Login(password);
  if (r != 0) (void)Close();  // the login's failure is the answer
  return r;
}

Result COduUsb::Close() {
  if (!serial().IsOpen()) return 0;
  // A broken line must not be completed by "LOGOUT".
  if (!serial().broken()) (void)SendLine("LOGOUT");
  serial().Close();
  return 0;
}

Result COduUsb::UpdateFirmware(const char* file, HWND window,
                               uint32_t message) {
  return COdu::UpdateFirmware(file, window, message);
}

Result COduUsb::Login(const char* password) {
  return commands::SerialLogin(console(), *services_.clock, password);
}

}  // namespace rv4410
