#include "platform/win32/socket_wait.h"

#include <windows.h>

namespace rv4410::platform {

Result WaitForSocket(SOCKET s, SocketEvent event, int timeoutMs, bool* ready) {
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    ULONGLONG now = GetTickCount64();
    long left = now >= deadline ? 0 : static_cast<long>(deadline - now);
    fd_set readSet, writeSet, errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    if (event == SocketEvent::kRead) FD_SET(s, &readSet);
    if (event != SocketEvent::kRead) FD_SET(s, &writeSet);
    if (event == SocketEvent::kConnect) FD_SET(s, &errorSet);
    timeval tv{left / 1000, (left % 1000) * 1000};
    int n = select(0, &readSet, &writeSet, &errorSet, &tv);
    if (n == SOCKET_ERROR) return static_cast<Result>(WSAGetLastError());
    if (n > 0) {
      *ready = true;
      return 0;
    }
    if (left == 0) {
      *ready = false;
      return 0;
    }
  }
}

}  // namespace rv4410::platform
