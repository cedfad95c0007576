// Winsock 2 socket, non-blocking underneath; every wait goes through
// WaitForSocket. Sections: connect, receive, send, queries.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/tcp_socket.h"
#include "platform/win32/socket_wait.h"
#include "platform/win32/winsock_startup.h"

namespace rv4410::platform {

namespace {

SOCKET AsSocket(intptr_t h) { return static_cast<SOCKET>(h); }

}  // namespace

TcpSocket::TcpSocket() : handle_(static_cast<intptr_t>(INVALID_SOCKET)) {}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::IsOpen() const { return AsSocket(handle_) != INVALID_SOCKET; }

// Also runs at the start of Connect and in the destructor; once handle_ is INVALID_SOCKET a
// further call does nothing.
void TcpSocket::Close() {
  if (IsOpen()) closesocket(AsSocket(handle_));
  handle_ = static_cast<intptr_t>(INVALID_SOCKET);
}

// The new socket stays in the local s until it is connected, so each failure path must close s
// itself, and handle_ remains INVALID_SOCKET. timeoutMs bounds the connection wait, not the name
// lookup before it.
Result TcpSocket::Connect(const char* host, uint16_t port, int timeoutMs) {
  Close();
  if (int started = EnsureWinsock()) return static_cast<Result>(started);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // getaddrinfo answers with its own Windows Sockets number.
  if (int e = getaddrinfo(host, nullptr, &hints, &list))
    return static_cast<Result>(e);
  if (!list) return err::kWsaHostNotFound;
  // The hints admit IPv4 only, which makes this cast valid. The first address is copied out before
  // the list that holds it is freed; later ones are not tried.
  sockaddr_in addr = *reinterpret_cast<sockaddr_in*>(list->ai_addr);
  freeaddrinfo(list);
  addr.sin_port = htons(port);

  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return static_cast<Result>(WSAGetLastError());
  // Set before connect, so that connect returns at once with WSAEWOULDBLOCK and the wait below can
  // apply timeoutMs.
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    int e = WSAGetLastError();
    closesocket(s);
    return static_cast<Result>(e);
  }
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK) {
      closesocket(s);
      return static_cast<Result>(e);
    }
    bool ready = false;
    Result r = WaitForSocket(s, SocketEvent::kConnect, timeoutMs, &ready);
    if (r == 0 && !ready) r = err::kWsaTimedOut;
    if (r == 0) {
      // Readiness also covers a refused connection, since the wait watches the error set too.
      // SO_ERROR tells them apart: 0 means connected, 10061 means refused.
      int soError = 0;
      int len = sizeof soError;
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError),
                     &len) != 0)
        soError = WSAGetLastError();
      r = static_cast<Result>(soError);
    }
    if (r != 0) {
      closesocket(s);
      return r;
    }
  }
  // Small sends go out without waiting for earlier ones to be acknowledged. The result is ignored,
  // so a failure here does not fail the connection.
  BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&one),
             sizeof one);
  handle_ = static_cast<intptr_t>(s);
  return 0;
}

Result TcpSocket::Receive(void* buffer, size_t size, int timeoutMs,
                          size_t* received) {
  *received = 0;
  if (!IsOpen()) return err::kWsaNotConn;
  SOCKET s = AsSocket(handle_);
  // A readiness that recv then does not confirm must not restart the bound.
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    // Each round waits only for what is left: with timeoutMs 500 and a false readiness after 200
    // ms, the next wait gets 300.
    const int left = now >= deadline ? 0 : static_cast<int>(deadline - now);
    bool ready = false;
    Result r = WaitForSocket(s, SocketEvent::kRead, left, &ready);
    if (r != 0) return r;
    if (!ready) return err::kTimeout;
    int n = recv(s, static_cast<char*>(buffer), static_cast<int>(size), 0);
    // For a nonzero size, n of 0 means the peer has closed its side: the caller sees result 0 with
    // *received 0, while a timeout gives kTimeout.
    if (n >= 0) {
      *received = static_cast<size_t>(n);
      return 0;
    }
    int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK) return static_cast<Result>(e);
    if (GetTickCount64() >= deadline) return err::kTimeout;
  }
}

Result TcpSocket::Send(const void* data, size_t size, int timeoutMs) {
  if (!IsOpen()) return err::kWsaNotConn;
  SOCKET s = AsSocket(handle_);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // Sending is tried first, and a wait follows only when the send buffer is full. A partial send
    // advances p, so 1000 bytes of which 600 are taken leave 400 for the next round.
    int n = send(s, p, static_cast<int>(size), 0);
    if (n >= 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK) return static_cast<Result>(e);
    bool ready = false;
    // timeoutMs starts afresh with each wait, so it bounds a stall and not the whole call. After
    // an error, part of the data may already have been sent.
    Result r = WaitForSocket(s, SocketEvent::kWrite, timeoutMs, &ready);
    if (r != 0) return r;
    if (!ready) return err::kTimeout;
  }
  return 0;
}

Result TcpSocket::Available(size_t* count) {
  *count = 0;
  if (!IsOpen()) return err::kWsaNotConn;
  u_long n = 0;
  // FIONREAD gives the bytes that can be read now, without waiting or taking them.
  if (ioctlsocket(AsSocket(handle_), FIONREAD, &n) != 0)
    return static_cast<Result>(WSAGetLastError());
  *count = n;
  return 0;
}

Result TcpSocket::PeerAddress(std::string* address) {
  if (!IsOpen()) return err::kWsaNotConn;
  sockaddr_in addr{};
  int len = sizeof addr;
  if (getpeername(AsSocket(handle_), reinterpret_cast<sockaddr*>(&addr),
                  &len) != 0)
    return static_cast<Result>(WSAGetLastError());
  const unsigned char* b = reinterpret_cast<unsigned char*>(&addr.sin_addr);
  char text[16];
  wsprintfA(text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  *address = text;
  return 0;
}

}  // namespace rv4410::platform
