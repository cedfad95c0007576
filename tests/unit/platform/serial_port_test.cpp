// The POSIX serial port over a pseudo-terminal.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "common/pty_master.h"

namespace rv4410 {
namespace {

using platform::OpenSerialPort;
using platform::SerialPort;

using Pty = test_support::PtyMaster;

TEST(SerialPort, PassesEveryByteUnchangedBothWays) {
  Pty pty;
  std::unique_ptr<SerialPort> port;
  ASSERT_EQ(OpenSerialPort(pty.slave, 3000, &port), 0u);
  // CR, LF, the XON/XOFF and interrupt characters and high bytes would all
  // be changed or swallowed by a tty left in its cooked defaults.
  const std::string bytes("a\rb\nc\r\n\x11\x13\x03\x04\x7f\xff\x80z", 15);

  size_t written = 0;
  ASSERT_EQ(port->Write(bytes.data(), bytes.size(), &written), 0u);
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(pty.ReadMaster(bytes.size()), bytes);

  ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  std::string back(bytes.size(), '\0');
  size_t received = 0;
  ASSERT_EQ(port->Read(&back[0], back.size(), 3000, &received), 0u);
  EXPECT_EQ(back.substr(0, received), bytes);
  // Raw mode: the port did not echo what it received.
  pollfd p{pty.master, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0);
}

TEST(SerialPort, ReadReturnsShortWhenTheBoundPasses) {
  Pty pty;
  std::unique_ptr<SerialPort> port;
  ASSERT_EQ(OpenSerialPort(pty.slave, 3000, &port), 0u);
  ASSERT_EQ(::write(pty.master, "ab", 2), 2);
  char buffer[8];
  size_t received = 0;
  EXPECT_EQ(port->Read(buffer, sizeof buffer, 50, &received), 0u);
  EXPECT_EQ(received, 2u);
}

// What the port holds comes in one call, without waiting out the bound for
// more; with nothing there the bound ends the wait.
TEST(SerialPort, ReadSomeTakesWhatThePortHolds) {
  Pty pty;
  std::unique_ptr<SerialPort> port;
  ASSERT_EQ(OpenSerialPort(pty.slave, 3000, &port), 0u);
  char buffer[8];
  size_t received = 1;
  EXPECT_EQ(port->ReadSome(buffer, sizeof buffer, 50, &received), 0u);
  EXPECT_EQ(received, 0u);
  ASSERT_EQ(::write(pty.master, "abc", 3), 3);
  // Waiting for the whole buffer would take the long bound.
  EXPECT_EQ(port->ReadSome(buffer, sizeof buffer, 20000, &received), 0u);
  ASSERT_GE(received, 1u);
  std::string got(buffer, received);
  if (received < 3) {  // the pty may hand over the bytes in parts
    size_t more = 0;
    EXPECT_EQ(port->Read(buffer, 3 - received, 3000, &more), 0u);
    got.append(buffer, more);
  }
  EXPECT_EQ(got, "abc");
}

TEST(SerialPort, ASecondOpenerIsRefused) {
  Pty pty;
  std::unique_ptr<SerialPort> first, second;
  ASSERT_EQ(OpenSerialPort(pty.slave, 3000, &first), 0u);
  EXPECT_EQ(OpenSerialPort(pty.slave, 3000, &second), err::kAccessDenied);
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_EQ(OpenSerialPort(pty.slave, 3000, &second), 0u);
}

TEST(SerialPort, OpenFailuresAreSystemErrorNumbers) {
  std::unique_ptr<SerialPort> port;
  EXPECT_EQ(OpenSerialPort("/dev/no-such-unit", 3000, &port),
            err::kFileNotFound);
  // Not a tty: it cannot take line settings.
  EXPECT_EQ(OpenSerialPort("/dev/null", 3000, &port), err::kInvalidFunction);
  EXPECT_EQ(port, nullptr);
}

// Once the device is gone a tty read returns nothing at once, for ever: the
// port must say so rather than spin until its bound.
TEST(SerialPort, AnUnpluggedDeviceFailsAtOnce) {
  Pty pty;
  std::unique_ptr<SerialPort> port;
  // Waiting out the bound would end these calls with 1460 instead.
  ASSERT_EQ(OpenSerialPort(pty.slave, 20000, &port), 0u);
  ::close(pty.master);
  pty.master = -1;
  char byte = 0;
  size_t moved = 0;
  EXPECT_EQ(port->Read(&byte, 1, 20000, &moved), err::kDeviceNotConnected);
  EXPECT_EQ(port->Read(&byte, 1, 20000, &moved), err::kDeviceNotConnected);
  EXPECT_EQ(port->ReadSome(&byte, 1, 20000, &moved), err::kDeviceNotConnected);
  EXPECT_EQ(port->Write("x", 1, &moved), err::kDeviceNotConnected);
}

}  // namespace
}  // namespace rv4410
