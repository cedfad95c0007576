// The system services over the per-OS code below posix/ and win32/.
#include "platform/services.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rv4410::platform {

namespace {

// Makes a new socket for each connection, so streams handed out share nothing.
class SystemTcp final : public TcpConnector {
 public:
  Result Connect(const char* host, uint16_t port, int timeoutMs,
                 std::unique_ptr<TcpStream>* stream) override {
    auto socket = std::make_unique<TcpSocket>();
    const Result r = socket->Connect(host, port, timeoutMs);
    // Ownership moves to the caller only on success; otherwise the socket is destroyed on return
    // and *stream is not touched.
    if (r == 0) *stream = std::move(socket);
    return r;
  }
};

class SystemSerial final : public SerialOpener {
 public:
  explicit SystemSerial(std::vector<std::string> lockDirectories)
      : lockDirectories_(std::move(lockDirectories)) {}
  Result Open(const std::string& device, int readTimeoutMs,
              std::unique_ptr<SerialPort>* port) override {
    return OpenSerialPort(device, readTimeoutMs, lockDirectories_, port);
  }

 private:
  const std::vector<std::string> lockDirectories_;
};

class SystemPorts final : public PortFinder {
 public:
  Result FindUnitSerialPort(uint16_t vendorId, std::string* device) override {
    // The platform:: qualifier is needed: the bare name would find this method itself and recurse
    // without end.
    return platform::FindUnitSerialPort(vendorId, device);
  }
};

class SystemFileSet final : public Files {
 public:
  std::unique_ptr<AppendSink> OpenForAppend(const std::string& path) override {
    auto file = std::make_unique<AppendFile>();
    // A null result is the only sign of failure; the reason is not passed on.
    if (!file->Open(path)) return nullptr;
    return file;
  }
};

class SystemWindows final : public ProgressWindows {
 public:
  bool IsWindow(HWND window) override { return IsProgressWindow(window); }
  void Send(HWND window, uint32_t message, uintptr_t wParam,
            intptr_t lParam) override {
    SendProgressMessage(window, message, wParam, lParam);
  }
};

// Stateless, and never destroyed: a connection that the host leaves open at
// exit may still reach them.
struct SystemParts {
  SystemTcp tcp;
  SystemSerial serial{DefaultSerialLockDirectories()};
  SystemPorts ports;
  SystemFileSet files;
  SystemWindows windows;
};

// Built on first use, and C++ makes that initialization thread-safe. The static holds just a
// pointer, so no destructor runs at exit.
SystemParts& Parts() {
  static SystemParts* const parts = new SystemParts;
  return *parts;
}

}  // namespace

TcpConnector& SystemTcpConnector() { return Parts().tcp; }
SerialOpener& SystemSerialOpener() { return Parts().serial; }
std::unique_ptr<SerialOpener> MakeSystemSerialOpener(
    std::vector<std::string> lockDirectories) {
  return std::make_unique<SystemSerial>(std::move(lockDirectories));
}
PortFinder& SystemPortFinder() { return Parts().ports; }
Files& SystemFiles() { return Parts().files; }
ProgressWindows& SystemProgressWindows() { return Parts().windows; }

// The initializers follow the field order of Services and must move with it. The struct holds
// plain pointers and owns nothing, so copying it is cheap and each copy reaches the same objects.
Services SystemServices() {
  return Services{&SystemClock(),        &SystemTcpConnector(),
                  &SystemSerialOpener(), &SystemPortFinder(),
                  &SystemFtpUploader(),  &SystemFiles(),
                  &SystemEnvironment(),  &SystemProgressWindows()};
}

}  // namespace rv4410::platform
