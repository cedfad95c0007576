// Serial port on a POSIX tty. Sections: errno translation, the UUCP lock
// file, the port (read, write, purge), opening and setting up the line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The lock file that minicom, lockdev and their kin write and honour:
// "LCK.." and the device's path below /dev with each '/' as '_', holding
// the owner's PID as ten characters and a line feed.
class UucpLock {
 public:
  UucpLock() = default;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;
  ~UucpLock() { Release(); }

  // 0 once this process holds the lock, or when there is no lock directory
  // to hold it in or no right to write there (the other locks still keep
  // other programs out); 5 while a live process holds it.
  Result Acquire(const std::vector<std::string>& directories,
                 const std::string& device) {
    const std::string folder = FirstDirectory(directories);
    if (folder.empty()) return 0;
    const std::string path = folder + "/LCK.." + LockName(device);
    char content[16];
    std::snprintf(content, sizeof content, "%10ld\n",
                  static_cast<long>(::getpid()));
    // A stale lock is removed and the take tried again; a live one, or one
    // that keeps coming back, is someone else's.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int taken = Create(folder, path, content);
      if (taken == 0) {
        path_ = path;
        return 0;
      }
      if (taken != EEXIST) return HeldByOther(path) ? err::kAccessDenied : 0;
      if (HeldByOther(path)) return err::kAccessDenied;
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return 0;
    }
    return err::kAccessDenied;
  }

  // Removes the file while it is still this process's.
  void Release() {
    if (path_.empty()) return;
    if (OwnerOf(path_) == static_cast<long>(::getpid()))
      ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  static std::string FirstDirectory(const std::vector<std::string>& list) {
    for (const std::string& folder : list) {
      struct stat st {};
      if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 &&
          S_ISDIR(st.st_mode))
        return folder;
    }
    return {};
  }

  // The device itself, not the link that named it (/dev/serial/by-id/...);
  // outside /dev the file name alone, as picocom takes it.
  static std::string LockName(const std::string& device) {
    std::string path = device;
    if (char* real = ::realpath(device.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
    static const char kDev[] = "/dev/";
    if (path.compare(0, sizeof kDev - 1, kDev) == 0) {
      path.erase(0, sizeof kDev - 1);
    } else {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) path.erase(0, slash + 1);
    }
    for (char& c : path)
      if (c == '/') c = '_';
    return path;
  }

  // Written whole under a private name and linked into place, so that no
  // reader ever sees a lock without its PID. 0, or the errno of the take.
  static int Create(const std::string& folder, const std::string& path,
                    const char* content) {
    static std::atomic<unsigned> serial{0};
    const std::string scratch = folder + "/LTMP." + std::to_string(::getpid()) +
                                "." + std::to_string(serial++);
    const int fd =
        ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    const size_t size = std::strlen(content);
    const bool whole = ::write(fd, content, size) == static_cast<ssize_t>(size);
    ::fchmod(fd, 0644);  // readable by every tool whatever the umask
    ::close(fd);
    int error = 0;
    if (!whole) {
      error = EIO;
    } else if (::link(scratch.c_str(), path.c_str()) != 0) {
      error = errno;
      // A file system without hard links: the plain exclusive create.
      if (error == EPERM || error == ENOSYS || error == EOPNOTSUPP) {
        const int direct =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (direct < 0) {
          error = errno;
        } else {
          error = ::write(direct, content, size) == static_cast<ssize_t>(size)
                      ? 0
                      : EIO;
          ::close(direct);
          if (error != 0) ::unlink(path.c_str());
        }
      }
    }
    ::unlink(scratch.c_str());
    return error;
  }

  // The PID the file names: ASCII as written today, or the four binary
  // bytes of older tools; 0 when it names none, -1 when there is no file.
  static long OwnerOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? -1 : 0;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end != text && pid > 0) return pid;
    if (n == 4) {
      int32_t binary = 0;
      std::memcpy(&binary, text, 4);
      if (binary > 0) return binary;
    }
    return 0;
  }

  // A file that names no process is being written or was left unreadable:
  // as the other tools do, it counts as held.
  static bool HeldByOther(const std::string& path) {
    const long pid = OwnerOf(path);
    if (pid < 0) return false;
    if (pid == 0 || pid > INT_MAX) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
  }

  std::string path_;
};

class PosixSerialPort : public SerialPort {
 public:
  PosixSerialPort(int fd, std::unique_ptr<UucpLock> lock)
      : fd_(fd), lock_(std::move(lock)) {}
  ~PosixSerialPort() override {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);   // also releases the flock
    lock_.reset();  // the lock file last: the port is free once it is gone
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
  std::unique_ptr<UucpLock> lock_;
};

}  // namespace

std::vector<std::string> DefaultSerialLockDirectories() {
  return {"/run/lock", "/var/lock"};
}

Result OpenSerialPort(const std::string& device, int readTimeoutMs,
                      std::unique_ptr<SerialPort>* port) {
  return OpenSerialPort(device, readTimeoutMs, DefaultSerialLockDirectories(),
                        port);
}

Result OpenSerialPort(const std::string& device, int /*readTimeoutMs*/,
                      const std::vector<std::string>& lockDirectories,
                      std::unique_ptr<SerialPort>* port) {
  port->reset();
  // Only an existing device is locked; its absence is the answer.
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return SystemErrorFromErrno(errno);
  // The lock file first: a program that holds the port by it alone
  // (minicom) must not see its line touched by an open.
  auto lock = std::make_unique<UucpLock>();
  Result r = lock->Acquire(lockDirectories, device);
  if (r != 0) return r;
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemErrorFromErrno(errno);
  // TIOCEXCL does not stop root, so the flock is what keeps a second opener
  // out, and root sees another's TIOCEXCL only by asking; both hold only
  // while this descriptor lives.
  bool exclusive = false;
  int heldExclusive = 0;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    r = SystemErrorFromErrno(errno);
#ifdef TIOCGEXCL
  } else if (::ioctl(fd, TIOCGEXCL, &heldExclusive) == 0 && heldExclusive) {
    r = err::kAccessDenied;
#endif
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
  *port = std::make_unique<PosixSerialPort>(fd, std::move(lock));
  return 0;
}

}  // namespace rv4410::platform
