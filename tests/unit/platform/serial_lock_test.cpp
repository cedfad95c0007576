// The serial port's UUCP lock file in a lock folder of the test's own,
// against lock files that other processes wrote, and against an opener
// that holds the tty exclusive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "base/result.h"
#include "common/child_stop.h"
#include "common/pty_master.h"
#include "common/temp_folder.h"
#include "platform/serial_port.h"

namespace rv4410::testing {
namespace {

using platform::OpenSerialPort;
using platform::SerialPort;

using Pty = test_support::PtyMaster;

// "/dev/pts/7" is locked as "LCK..pts_7".
std::string LockFileOf(const TempFolder& locks, const std::string& device) {
  std::string name = device.substr(5);
  for (char& c : name)
    if (c == '/') c = '_';
  return locks.path() + "/LCK.." + name;
}

std::string PidLine(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// A shell that writes its own PID into the lock file the way minicom does,
// then stays (or ends, leaving the file behind).
pid_t StartLockingShell(const std::string& lockFile, bool stays) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const char* script = stays ? "printf '%10d\\n' $$ > \"$0\"; exec sleep 60"
                               : "printf '%10d\\n' $$ > \"$0\"";
    ::execl("/bin/sh", "sh", "-c", script, lockFile.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

bool WaitForFile(const std::string& path, const std::string& content) {
  for (int i = 0; i < 500; ++i) {
    if (ReadAll(path) == content) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SerialLock, HeldWhileOpenInTheFirstFolderThatExists) {
  Pty pty;
  TempFolder locks("odu_locks");
  const std::string missing = locks.path() + "/missing";
  const std::string lockFile = LockFileOf(locks, pty.slave);
  {
    std::unique_ptr<SerialPort> port;
    ASSERT_EQ(OpenSerialPort(pty.slave, 100, {missing, locks.path()}, &port),
              0u);
    EXPECT_EQ(ReadAll(lockFile), PidLine(::getpid()));
  }
  EXPECT_FALSE(Exists(lockFile)) << "the lock outlived the port";

  // Named through a link, the device is still the one locked.
  const std::string link = locks.path() + "/unit-port";
  ASSERT_EQ(::symlink(pty.slave.c_str(), link.c_str()), 0);
  std::unique_ptr<SerialPort> port, second;
  ASSERT_EQ(OpenSerialPort(link, 100, {locks.path()}, &port), 0u);
  EXPECT_EQ(ReadAll(lockFile), PidLine(::getpid()));
  EXPECT_EQ(OpenSerialPort(pty.slave, 100, {locks.path()}, &second),
            err::kAccessDenied);
}

TEST(SerialLock, AnotherProcesssLockFileRefusesWhileItLives) {
  struct Case {
    const char* name;
    bool ownerLives;
    Result result;
  };
  const Case cases[] = {
      {"owner running", true, err::kAccessDenied},
      {"owner gone", false, 0},
  };
  for (const Case& c : cases) {
    Pty pty;
    TempFolder locks("odu_locks");
    const std::string lockFile = LockFileOf(locks, pty.slave);
    const pid_t owner = StartLockingShell(lockFile, c.ownerLives);
    ASSERT_GT(owner, 0);
    const bool written = WaitForFile(lockFile, PidLine(owner));
    if (!c.ownerLives) test_support::StopChild(owner, SIGTERM);
    std::unique_ptr<SerialPort> port;
    const Result r = OpenSerialPort(pty.slave, 100, {locks.path()}, &port);
    if (c.ownerLives) test_support::StopChild(owner, SIGTERM);
    ASSERT_TRUE(written) << c.name;
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(port != nullptr, c.result == 0) << c.name;
    // A live owner's file is left alone; a dead one's is taken over.
    EXPECT_EQ(ReadAll(lockFile), PidLine(c.ownerLives ? owner : ::getpid()))
        << c.name;
  }
}

// A file being written, or left by a tool that crashed mid-write, names no
// one: it is not safe to take.
TEST(SerialLock, ALockFileThatNamesNoProcessIsRespected) {
  Pty pty;
  TempFolder locks("odu_locks");
  const std::string lockFile = LockFileOf(locks, pty.slave);
  locks.Write(lockFile.substr(locks.path().size() + 1), "");
  std::unique_ptr<SerialPort> port;
  EXPECT_EQ(OpenSerialPort(pty.slave, 100, {locks.path()}, &port),
            err::kAccessDenied);
  EXPECT_TRUE(Exists(lockFile));
}

// TIOCEXCL stops only other users; root sees it only by asking for it.
TEST(SerialLock, AnExclusiveOpenerElsewhereRefusesTheOpen) {
  Pty pty;
  TempFolder locks("odu_locks");
  const int other = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
  std::unique_ptr<SerialPort> port;
  EXPECT_EQ(OpenSerialPort(pty.slave, 100, {locks.path()}, &port),
            err::kAccessDenied);
  EXPECT_FALSE(Exists(LockFileOf(locks, pty.slave)))
      << "a refused open kept its lock file";
  ::ioctl(other, TIOCNXCL);
  ::close(other);
  EXPECT_EQ(OpenSerialPort(pty.slave, 100, {locks.path()}, &port), 0u);
}

}  // namespace
}  // namespace rv4410::testing
