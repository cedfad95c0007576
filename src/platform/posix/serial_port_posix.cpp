// Serial port on a POSIX tty. Sections: errno translation, the port (read,
// write, purge), opening and setting up the line.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/serial_port.h"

namespace rv4410::platform {

namespace {

// errno as the system error number a Windows caller would see. A tty that
// was hung up (USB unplugged, pty peer gone) reports EIO, ENXIO or ENODEV.
Result SystemErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:  // TIOCEXCL held by another opener
    case EWOULDBLOCK:
      return err::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return err::kTooManyOpenFiles;
    case ENOMEM:
      return err::kNotEnoughMemory;
    case EINVAL:
      return err::kInvalidParameter;
    case ENOTTY:
      return err::kInvalidFunction;
    case EIO:
    case ENXIO:
    case ENODEV:
      return err::kDeviceNotConnected;
    case ETIMEDOUT:
      return err::kTimeout;
    default:
      return err::kGenFailure;
  }
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// Waits until the deadline for events. False on time-out; *hangup when the
// device reports that it went away.
bool WaitUntil(int fd, short events, int64_t deadline, bool* hangup) {
  *hangup = false;
  for (;;) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      *hangup = true;
      return true;
    }
    if (n == 0) continue;  // the loop's own check ends it on the clock
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) *hangup = true;
    return true;
  }
}

class PosixSerialPort : public SerialPort {
 public:
  explicit PosixSerialPort(int fd) : fd_(fd) {}
  ~PosixSerialPort() override {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the flock
  }

  Result Read(void* buffer, size_t size, int timeoutMs,
              size_t* received) override {
    *received = 0;
    char* p = static_cast<char*>(buffer);
    const int64_t deadline = Deadline(timeoutMs);
    while (*received < size) {
      size_t got = 0;
      const Result r = ReadBy(p + *received, size - *received, deadline, &got);
      *received += got;
      if (r != 0 || got == 0) return r;
    }
    return 0;
  }

  Result ReadSome(void* buffer, size_t size, int timeoutMs,
                  size_t* received) override {
    return ReadBy(static_cast<char*>(buffer), size, Deadline(timeoutMs),
                  received);
  }

  Result Write(const void* data, size_t size, size_t* written) override {
    *written = 0;
    const char* p = static_cast<const char*>(data);
    const int64_t deadline = NowMs() + kSerialWriteTimeoutMs;
    while (*written < size) {
      ssize_t n = ::write(fd_, p + *written, size - *written);
      if (n > 0) {
        *written += static_cast<size_t>(n);
        continue;
      }
      if (n == 0) return err::kDeviceNotConnected;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        return SystemErrorFromErrno(errno);
      bool hangup = false;
      if (!WaitUntil(fd_, POLLOUT, deadline, &hangup)) return 0;
      if (hangup) return err::kDeviceNotConnected;
    }
    return 0;
  }

  void Purge() override { ::tcflush(fd_, TCIOFLUSH); }

  // The device reset of the Windows driver has no tty counterpart.
  void ResetDevice() override {}

 private:
  static int64_t Deadline(int timeoutMs) {
    return NowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  }

  // One read of what the tty holds, up to size, waiting for the first byte
  // until the deadline; *received is 0 once it passed.
  Result ReadBy(char* p, size_t size, int64_t deadline, size_t* received) {
    *received = 0;
    if (size == 0) return 0;
    for (;;) {
      ssize_t n = ::read(fd_, p, size);
      if (n > 0) {
        *received = static_cast<size_t>(n);
        return 0;
      }
      // With VMIN 1 a read of nothing means a hung-up tty, never "no data
      // yet"; it would return nothing at once for ever.
      if (n == 0) return err::kDeviceNotConnected;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        return SystemErrorFromErrno(errno);
      bool hangup = false;
      if (!WaitUntil(fd_, POLLIN, deadline, &hangup)) return 0;
      if (hangup && !HasInput()) return err::kDeviceNotConnected;
    }
  }

  bool HasInput() const {
    int count = 0;
    return ::ioctl(fd_, FIONREAD, &count) == 0 && count > 0;
  }

  int fd_;
};

}  // namespace

Result OpenSerialPort(const std::string& device, int /*readTimeoutMs*/,
                      std::unique_ptr<SerialPort>* port) {
  port->reset();
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemErrorFromErrno(errno);
  // TIOCEXCL does not stop root, so the lock is what keeps a second opener
  // out; both hold only while this descriptor lives.
  Result r = 0;
  bool exclusive = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    r = SystemErrorFromErrno(errno);
  } else if (::ioctl(fd, TIOCEXCL) != 0) {
    r = SystemErrorFromErrno(errno);
  } else {
    exclusive = true;
  }
  termios t{};
  if (r == 0 && ::tcgetattr(fd, &t) != 0) r = SystemErrorFromErrno(errno);
  if (r == 0) {
    // Raw: no echo, no line buffering, no CR/LF translation, no XON/XOFF
    // on received bytes. Hardware flow control and the input-side XOFF stay
    // as the port reports them.
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // VMIN 1 makes a read of nothing mean a hang-up; O_NONBLOCK and poll
    // give the bound.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, B38400) != 0 || ::cfsetospeed(&t, B38400) != 0 ||
        ::tcsetattr(fd, TCSANOW, &t) != 0)
      r = SystemErrorFromErrno(errno);
  }
  if (r != 0) {
    if (exclusive) ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return r;
  }
  *port = std::make_unique<PosixSerialPort>(fd);
  return 0;
}

}  // namespace rv4410::platform
