// A message-only window: the library sends it messages from the calling
// thread, so they arrive without a message loop.
#include <windows.h>

#include "message_window.h"

namespace odu {

namespace {

constexpr char kClassName[] = "odu-progress";

// Goes in as the window's creation parameter, then hangs on its user data until
// CloseProgressWindow frees it.
struct Target {
  ProgressProc proc;
  void* context;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  // The first chance to store the target. The message still goes on to DefWindowProcA, whose
  // answer lets the creation continue.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* target =
      reinterpret_cast<Target*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // WM_USER and up are outside the system's own window messages, so only those reach proc.
  if (target && message >= WM_USER) {
    target->proc(target->context, message, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND OpenProgressWindow(ProgressProc proc, void* context) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
  auto* target = new Target{proc, context};
  HWND window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, target);
  // No window took the target over, so it is freed here.
  if (!window) delete target;
  return window;
}

void CloseProgressWindow(HWND window) {
  // Fetched before DestroyWindow, after which the window cannot be asked, and deleted after it,
  // because messages sent during destruction still look the target up.
  auto* target =
      reinterpret_cast<Target*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  DestroyWindow(window);
  delete target;
}

}  // namespace odu
