// Bounded socket waits that keep a window-owning thread's messages moving.
// Sections: readiness check (select, zero wait), the message pump, the wait.
#include "platform/win32/socket_wait.h"

#include <windows.h>

#include <vector>

namespace rv4410::platform {

namespace {

// Level-triggered check without waiting: select reports a state that is
// already there, which an event record may have consumed earlier.
Result ReadyNow(SOCKET s, SocketEvent event, bool* ready) {
  fd_set readSet, writeSet, errorSet;
  FD_ZERO(&readSet);
  FD_ZERO(&writeSet);
  FD_ZERO(&errorSet);
  if (event == SocketEvent::kRead) FD_SET(s, &readSet);
  if (event != SocketEvent::kRead) FD_SET(s, &writeSet);
  if (event == SocketEvent::kConnect) FD_SET(s, &errorSet);
  timeval zero{0, 0};
  int n = select(0, &readSet, &writeSet, &errorSet, &zero);
  if (n == SOCKET_ERROR) return static_cast<Result>(WSAGetLastError());
  *ready = n > 0;
  return 0;
}

long NetworkEventsFor(SocketEvent event) {
  switch (event) {
    case SocketEvent::kRead:
      return FD_READ | FD_CLOSE;
    case SocketEvent::kWrite:
      return FD_WRITE | FD_CLOSE;
    case SocketEvent::kConnect:
      return FD_CONNECT | FD_CLOSE;
  }
  return FD_CLOSE;
}

// Dispatches the window messages that arrived during a wait. Messages for
// the thread itself (no window) and WM_QUIT belong to the host's own loop:
// they are held and posted again when the wait ends, in their order.
class MessagePump {
 public:
  ~MessagePump() {
    for (const MSG& m : held_)
      PostThreadMessageA(GetCurrentThreadId(), m.message, m.wParam, m.lParam);
    if (quit_) PostQuitMessage(quitCode_);
  }
  void DispatchPending() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit_ = true;
        quitCode_ = static_cast<int>(msg.wParam);
      } else if (msg.hwnd == nullptr) {
        held_.push_back(msg);
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }

 private:
  std::vector<MSG> held_;
  bool quit_ = false;
  int quitCode_ = 0;
};

}  // namespace

Result WaitForSocket(SOCKET s, SocketEvent event, int timeoutMs, bool* ready) {
  *ready = false;
  Result r = ReadyNow(s, event, ready);
  if (r != 0 || *ready || timeoutMs <= 0) return r;

  WSAEVENT signal = WSACreateEvent();
  if (signal == WSA_INVALID_EVENT)
    return static_cast<Result>(WSAGetLastError());
  if (WSAEventSelect(s, signal, NetworkEventsFor(event)) == SOCKET_ERROR) {
    r = static_cast<Result>(WSAGetLastError());
    WSACloseEvent(signal);
    return r;
  }
  // Only a thread that already has windows gets its messages dispatched; a
  // worker thread is not given a message queue it never asked for.
  const bool pumps = IsGUIThread(FALSE) != FALSE;
  MessagePump pump;
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    // Clears the record and the event before the level check, so a state
    // change after the check sets the event again and ends the wait below.
    WSANETWORKEVENTS seen;
    if (WSAEnumNetworkEvents(s, signal, &seen) == SOCKET_ERROR) {
      r = static_cast<Result>(WSAGetLastError());
      break;
    }
    r = ReadyNow(s, event, ready);
    if (r != 0 || *ready) break;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    const DWORD left = static_cast<DWORD>(deadline - now);
    // Input already queued counts too, not only input that came since the
    // host last looked at its queue.
    DWORD woke = pumps ? MsgWaitForMultipleObjectsEx(
                             1, &signal, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE)
                       : WaitForSingleObject(signal, left);
    if (woke == WAIT_FAILED) {
      r = static_cast<Result>(GetLastError());
      break;
    }
    if (pumps && woke == WAIT_OBJECT_0 + 1) pump.DispatchPending();
  }
  // Back to plain non-blocking use; the event goes with the wait.
  WSAEventSelect(s, nullptr, 0);
  WSACloseEvent(signal);
  return r;
}

}  // namespace rv4410::platform
