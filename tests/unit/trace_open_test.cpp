// The password given to an open is masked in the trace from the first byte
// of the connection, also where the unit shows it before asking for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/library_services.h"
#include "common/test_connections.h"
#include "common/test_services.h"
#include "connection/odu_net.h"
#include "platform/append_file.h"
#include "platform/serial_port.h"
#include "platform/tcp_socket.h"

namespace rv4410 {
namespace {

constexpr char kPassword[] = "s3cr3tpw";
// A banner that spells out the password, then no login prompt: the login
// fails before the password is asked for.
const std::string kBanner = std::string("hello ") + kPassword + "\r\nbye\r\n";

// Keeps what is appended in one string, whatever path is asked for, so the text of both opens in
// the test adds up in text. The sinks hold a pointer to that string, so this object must outlive
// them.
class MemoryFiles final : public platform::Files {
 public:
  class Sink final : public platform::AppendSink {
   public:
    explicit Sink(std::string* text) : text_(text) {}
    void Append(const char* data, size_t size) override {
      text_->append(data, size);
    }

   private:
    std::string* text_;
  };
  std::unique_ptr<platform::AppendSink> OpenForAppend(
      const std::string&) override {
    return std::make_unique<Sink>(&text);
  }
  std::string text;
};

class BannerStream final : public platform::TcpStream {
 public:
  // Delivers the banner once, in pieces of at most size bytes. When it is used up, the call
  // returns success with zero bytes straight away and does not wait.
  Result Receive(void* buffer, size_t size, int, size_t* received) override {
    *received = std::min(size, left_.size());
    std::memcpy(buffer, left_.data(), *received);
    left_.erase(0, *received);
    return 0;
  }
  // Reports success and discards the data, so a failed open cannot be put down to a failed send.
  Result Send(const void*, size_t, int) override { return 0; }
  Result Available(size_t* count) override {
    *count = left_.size();
    return 0;
  }
  Result PeerAddress(std::string*) override { return err::kWsaNotConn; }

 private:
  std::string left_ = kBanner;
};

class BannerConnector final : public platform::TcpConnector {
 public:
  // Accepts any host and port, and each connection starts with the full banner.
  Result Connect(const char*, uint16_t, int,
                 std::unique_ptr<platform::TcpStream>* stream) override {
    *stream = std::make_unique<BannerStream>();
    return 0;
  }
};

class BannerPort final : public platform::SerialPort {
 public:
  // Claims the whole buffer as written; the port never answers what it is sent.
  Result Write(const void*, size_t size, size_t* written) override {
    *written = size;
    return 0;
  }
  Result Read(void* buffer, size_t size, int, size_t* received) override {
    *received = std::min(size, left_.size());
    std::memcpy(buffer, left_.data(), *received);
    left_.erase(0, *received);
    return 0;
  }
  Result ReadSome(void* buffer, size_t size, int timeoutMs,
                  size_t* received) override {
    return Read(buffer, size, timeoutMs, received);
  }
  void Purge() override {}
  void ResetDevice() override {}

 private:
  std::string left_ = kBanner;
};

// Opens once over the network and once over USB. Both must fail, as no login prompt arrives, and
// both leave their trace in the same MemoryFiles.
TEST(TraceOpen, MasksThePasswordTheUnitShowsBeforeAskingForIt) {
  MemoryFiles files;
  {
    testing::ConnectionParts parts;
    BannerConnector connector;
    // The services are given plain addresses, so connector and files have to outlive the
    // connection. net is declared last in this block and is therefore destroyed first.
    parts.services.tcp = &connector;
    parts.services.files = &files;
    // The short timeout keeps the wait for a prompt that never comes brief.
    parts.Set("ODU_TRACE", "trace.log").Set("ODU_TIMEOUT_MS", "5");
    COduNet net(parts.settings(), parts.services, parts.traces);
    EXPECT_NE(net.Open("127.0.0.1", kPassword), 0u);
  }
  {
    testing::ScopedEnv trace("ODU_TRACE", "trace.log");
    testing::ScopedEnv port("ODU_SERIAL_PORT", "fake");
    testing::ScopedEnv timeout("ODU_TIMEOUT_MS", "5");
    // The network half hands its services to the connection directly; this half replaces the
    // library's own Files service, and takes its settings from environment variables.
    testing::ScopedLibraryService<platform::Files> useFiles(
        &platform::Services::files, &files);
    testing::UsbUnit usb([](const std::string&, int,
                            std::unique_ptr<platform::SerialPort>* port) {
      *port = std::make_unique<BannerPort>();
      return Result{0};
    });
    EXPECT_NE(usb.Open("", kPassword), 0u);
  }
  // Shows that the banner did reach the trace, in masked form. Without this check an empty trace
  // would satisfy the next one.
  EXPECT_NE(files.text.find("hello ****"), std::string::npos) << files.text;
  EXPECT_EQ(files.text.find(kPassword), std::string::npos) << files.text;
}

}  // namespace
}  // namespace rv4410
