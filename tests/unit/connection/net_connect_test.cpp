// The connect step of Open: the unit's port refusing, or never answering.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "common/library_services.h"
#include "common/test_connections.h"
#include "common/test_constants.h"
#include "connection/odu_net.h"

namespace rv4410 {
namespace {

// A loopback socket bound to an ephemeral port; listening with a backlog
// when asked, and never accepting.
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (listening) ::listen(fd_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~LoopbackPort() {
    if (filler_ >= 0) ::close(filler_);
    ::close(fd_);
  }
  uint16_t port() const { return port_; }

  // Takes the one place of the accept queue (Linux keeps backlog + 1), so
  // that a further connection attempt gets no answer to its SYN.
  bool Fill() {
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    return ::connect(filler_, reinterpret_cast<sockaddr*>(&addr),
                     sizeof addr) == 0;
  }

 private:
  int fd_ = -1;
  int filler_ = -1;
  uint16_t port_ = 0;
};

TEST(NetOpen, ReportsAConnectionThatCannotBeMade) {
  testing::LibraryFakes fakes;
  fakes.environment.Set("ODU_CONNECT_TIMEOUT_MS", "200")
      .Set("ODU_TIMEOUT_MS", "200");
  struct Case {
    const char* what;
    bool listening;
    const char* target;
    Result result;
  };
  const Case cases[] = {
      {"nothing listens on the port", false, "127.0.0.1", err::kWsaConnRefused},
      {"nothing listens, target by name", false, "localhost",
       err::kWsaConnRefused},
      {"the unit never answers the connection", true, "127.0.0.1",
       err::kWsaTimedOut},
  };
  for (const Case& c : cases) {
    LoopbackPort unitPort(c.listening);
    if (c.listening) {
      ASSERT_TRUE(unitPort.Fill()) << c.what;
    }
    fakes.environment.Set("ODU_TELNET_PORT", std::to_string(unitPort.port()));
    testing::NetUnit unit;
    EXPECT_EQ(unit.Open(c.target, test_constants::kUnitPassword), c.result)
        << c.what;
    EXPECT_FALSE(unit.link().IsOpen()) << c.what;
  }
}

}  // namespace
}  // namespace rv4410
