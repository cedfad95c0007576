// Serial port through the Win32 comm API: the driver's time-outs give every
// read and write its bound.
#include <windows.h>

#include "platform/serial_port.h"

namespace rv4410::platform {

namespace {

Result LastError() {
  DWORD e = GetLastError();
  return e ? static_cast<Result>(e) : 31;  // ERROR_GEN_FAILURE
}

// A failed read or write as the Linux build reports it: the driver's own
// codes differ from driver to driver, and some (22, "bad command") are what
// the unit's own error lines give. A port whose device went away (USB
// unplugged) gives 1167; a time-out 1460; anything else 31.
Result IoFailure() {
  switch (GetLastError()) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_OPERATION_ABORTED:
    case 433:   // ERROR_NO_SUCH_DEVICE
    case 1617:  // ERROR_DEVICE_REMOVED
      return err::kDeviceNotConnected;
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
      return err::kTimeout;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return err::kNotEnoughMemory;
    default:
      return err::kGenFailure;
  }
}

// No interval time-out and no per-byte share: a read returns at the latest
// readTimeoutMs after it starts, with what came by then.
bool SetTimeouts(HANDLE h, int readTimeoutMs) {
  COMMTIMEOUTS t{};
  if (!GetCommTimeouts(h, &t)) return false;
  t.ReadIntervalTimeout = 0;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = static_cast<DWORD>(readTimeoutMs);
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = kSerialWriteTimeoutMs;
  return SetCommTimeouts(h, &t) != 0;
}

class Win32SerialPort : public SerialPort {
 public:
  Win32SerialPort(HANDLE h, int readTimeoutMs)
      : h_(h), readTimeoutMs_(readTimeoutMs) {}
  ~Win32SerialPort() override { CloseHandle(h_); }

  Result Read(void* buffer, size_t size, int timeoutMs,
              size_t* received) override {
    *received = 0;
    if (timeoutMs != readTimeoutMs_) {
      if (!SetTimeouts(h_, timeoutMs)) return IoFailure();
      readTimeoutMs_ = timeoutMs;
    }
    DWORD got = 0;
    BOOL ok = ReadFile(h_, buffer, static_cast<DWORD>(size), &got, nullptr);
    *received = got;
    return ok ? 0 : IoFailure();
  }

  // The driver says how much it holds; with nothing there, one byte is
  // waited for under the read bound, and the next call takes the rest.
  Result ReadSome(void* buffer, size_t size, int timeoutMs,
                  size_t* received) override {
    *received = 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(h_, &errors, &status)) return LastError();
    size_t want = status.cbInQue;
    if (want == 0) want = 1;
    if (want > size) want = size;
    return Read(buffer, want, timeoutMs, received);
  }

  Result Write(const void* data, size_t size, size_t* written) override {
    DWORD put = 0;
    BOOL ok = WriteFile(h_, data, static_cast<DWORD>(size), &put, nullptr);
    *written = put;
    return ok ? 0 : IoFailure();
  }

  void Purge() override { PurgeComm(h_, PURGE_TXCLEAR | PURGE_RXCLEAR); }

  void ResetDevice() override { EscapeCommFunction(h_, RESETDEV); }

 private:
  HANDLE h_;
  int readTimeoutMs_;
};

}  // namespace

// Share mode 0 is the lock: a port another program holds fails with 5.
std::vector<std::string> DefaultSerialLockDirectories() { return {}; }

Result OpenSerialPort(const std::string& device, int readTimeoutMs,
                      std::unique_ptr<SerialPort>* port) {
  return OpenSerialPort(device, readTimeoutMs, {}, port);
}

Result OpenSerialPort(const std::string& device, int readTimeoutMs,
                      const std::vector<std::string>& /*lockDirectories*/,
                      std::unique_ptr<SerialPort>* port) {
  port->reset();
  HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  bool ok = SetupComm(h, 512, 512) && SetTimeouts(h, readTimeoutMs);
  if (ok) {
    // Only speed and framing: flow control, DTR/RTS and the special
    // characters stay as the port reports them.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ok = GetCommState(h, &dcb);
    if (ok) {
      dcb.BaudRate = CBR_38400;
      dcb.ByteSize = 8;
      dcb.Parity = NOPARITY;
      dcb.StopBits = ONESTOPBIT;
      ok = SetCommState(h, &dcb);
    }
  }
  if (!ok) {
    Result r = LastError();
    CloseHandle(h);
    return r;
  }
  *port = std::make_unique<Win32SerialPort>(h, readTimeoutMs);
  return 0;
}

}  // namespace rv4410::platform
