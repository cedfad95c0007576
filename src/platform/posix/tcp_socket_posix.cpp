/*
 * Runs a TCP client over a non-blocking IPv4 socket, with poll supplying the bounded waits that
 * make connecting, receiving and sending look blocking to the caller. Connect stores the
 * descriptor in handle_ only once the connection is up, and the calls that use the connection
 * return 10057 while it is -1. Failures from errno and the resolver are turned into Windows
 * Sockets numbers before they are returned.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/posix/wsa_errors.h"
#include "platform/tcp_socket.h"

namespace rv4410::platform {

namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// Waits for events within timeoutMs on a monotonic clock; EINTR does not
// stretch or cut the bound. Returns 0 on readiness, kWsaTimedOut-like
// results are left to the caller via *ready.
Result WaitFor(int fd, short events, int timeoutMs, bool* ready) {
  // A negative timeout counts as 0: poll looks once and returns, where its own -1 would wait
  // forever.
  const int64_t deadline = NowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int64_t left = deadline - NowMs();
    // After an EINTR the deadline may already have passed; with 3000 ms asked and 3005 gone, the
    // -5 left would make poll wait without end.
    if (left < 0) left = 0;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) {
      *ready = true;
      return 0;
    }
    if (n == 0) {
      *ready = false;
      return 0;
    }
    if (errno != EINTR) return WsaFromErrno(errno);
  }
}

}  // namespace

TcpSocket::TcpSocket() : handle_(-1) {}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::IsOpen() const { return handle_ >= 0; }

// Resetting handle_ makes a second call harmless, so the destructor cannot close a descriptor
// number that was since reused.
void TcpSocket::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

Result TcpSocket::Connect(const char* host, uint16_t port, int timeoutMs) {
  // An earlier connection is dropped first, so a failed Connect leaves the socket closed.
  Close();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int gai = ::getaddrinfo(host, nullptr, &hints, &list);
  if (gai != 0) return WsaFromGaiError(gai);
  // Copied out because freeaddrinfo releases the list; the AF_INET hint is what makes the cast
  // valid.
  sockaddr_in addr = *reinterpret_cast<sockaddr_in*>(list->ai_addr);
  ::freeaddrinfo(list);
  addr.sin_port = htons(port);

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return WsaFromErrno(errno);
  // The socket stays non-blocking for life; Receive and Send count on EAGAIN instead of a blocked
  // call.
  int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno != EINPROGRESS) {
    // Taken before close, which may overwrite errno.
    Result r = WsaFromErrno(errno);
    ::close(fd);
    return r;
  }
  if (rc != 0) {
    bool ready = false;
    Result r = WaitFor(fd, POLLOUT, timeoutMs, &ready);
    // A connect that runs out of time gives 10060, while Receive and Send give 1460.
    if (r == 0 && !ready) r = err::kWsaTimedOut;
    if (r == 0) {
      // Writable only means the attempt has ended; SO_ERROR tells how, 0 for connected or, say,
      // ECONNREFUSED, which becomes 10061.
      int soError = 0;
      socklen_t len = sizeof soError;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
      r = WsaFromErrno(soError);
    }
    if (r != 0) {
      ::close(fd);
      return r;
    }
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  handle_ = fd;
  return 0;
}

Result TcpSocket::Receive(void* buffer, size_t size, int timeoutMs,
                          size_t* received) {
  *received = 0;
  if (handle_ < 0) return err::kWsaNotConn;
  int fd = static_cast<int>(handle_);
  bool ready = false;
  Result r = WaitFor(fd, POLLIN, timeoutMs, &ready);
  if (r != 0) return r;
  if (!ready) return err::kTimeout;
  for (;;) {
    ssize_t n = ::recv(fd, buffer, size, 0);
    if (n >= 0) {
      *received = static_cast<size_t>(n);
      // A result of 0 with no bytes received is how the peer's orderly close shows.
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Readiness can be gone by the time recv runs; the new wait gets the full timeoutMs again.
      r = WaitFor(fd, POLLIN, timeoutMs, &ready);
      if (r != 0) return r;
      if (!ready) return err::kTimeout;
      continue;
    }
    return WsaFromErrno(errno);
  }
}

Result TcpSocket::Send(const void* data, size_t size, int timeoutMs) {
  if (handle_ < 0) return err::kWsaNotConn;
  int fd = static_cast<int>(handle_);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and by default end
    // the process; this way it comes back as EPIPE.
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n >= 0) {
      // The kernel may take only part: if 600 of 1000 bytes go, the next round sends the remaining
      // 400.
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      bool ready = false;
      Result r = WaitFor(fd, POLLOUT, timeoutMs, &ready);
      if (r != 0) return r;
      if (!ready) return err::kTimeout;
      continue;
    }
    return WsaFromErrno(errno);
  }
  return 0;
}

Result TcpSocket::Available(size_t* count) {
  *count = 0;
  if (handle_ < 0) return err::kWsaNotConn;
  int n = 0;
  if (::ioctl(static_cast<int>(handle_), FIONREAD, &n) != 0)
    return WsaFromErrno(errno);
  *count = n > 0 ? static_cast<size_t>(n) : 0;
  return 0;
}

Result TcpSocket::PeerAddress(std::string* address) {
  if (handle_ < 0) return err::kWsaNotConn;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(static_cast<int>(handle_),
                    reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return WsaFromErrno(errno);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  *address = text;
  return 0;
}

}  // namespace rv4410::platform
