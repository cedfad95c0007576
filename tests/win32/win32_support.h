// Pieces the Windows tests share: environment settings the DLL reads, a
// message-only window that records what it receives, a loopback listener.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace win32test {

// Sets a variable for the DLL's C runtime (and the process) while alive.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    Put(value);
  }
  ~ScopedEnv() { Put(had_ ? old_ : std::string()); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Put(const std::string& value) {
    std::string entry = name_ + "=" + value;
    _putenv(entry.c_str());
  }
  std::string name_;
  bool had_ = false;
  std::string old_;
};

inline std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

struct ReceivedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A message-only window (headless Wine has no display for top-level ones)
// that records every WM_APP-range message it is sent.
class MessageWindow {
 public:
  MessageWindow() {
    static const char* kClass = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &MessageWindow::Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "rv4410_test_window";
      RegisterClassA(&wc);
      return "rv4410_test_window";
    }();
    hwnd_ = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleA(nullptr), this);
  }
  ~MessageWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  std::vector<ReceivedMessage> received;
  // Set by the test around a library call: which messages came during it.
  bool insideCall = false;
  std::vector<ReceivedMessage> receivedInsideCall;
  // Runs inside the send, after the message is recorded: a test acts at a
  // chosen point of a library call.
  std::function<void(const ReceivedMessage&)> onMessage;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageWindow*>(
        GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && message >= WM_APP && message < 0xC000) {
      self->received.push_back({message, wParam, lParam});
      if (self->insideCall)
        self->receivedInsideCall.push_back({message, wParam, lParam});
      if (self->onMessage) self->onMessage({message, wParam, lParam});
      return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }

  HWND hwnd_ = nullptr;
};

// A TCP listener on 127.0.0.1, ephemeral port.
class Listener {
 public:
  Listener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(socket_, 4);
    int len = sizeof addr;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() {
    closesocket(socket_);
    WSACleanup();
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  unsigned short port() const { return port_; }
  // Waits up to timeoutMs for a connection; INVALID_SOCKET when none came.
  SOCKET Accept(int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket_, &set);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &set, nullptr, nullptr, &tv) != 1) return INVALID_SOCKET;
    return accept(socket_, nullptr, nullptr);
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  unsigned short port_ = 0;
};

}  // namespace win32test
