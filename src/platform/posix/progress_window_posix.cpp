// Without a window system the host creates callback "windows": a handle is a
// window from odu_CreateProgressWindow until odu_DestroyProgressWindow.
#include <mutex>
#include <new>
#include <set>

#include "platform/progress_window.h"

// What an HWND points to here. Its fields are set at creation and not changed afterwards.
struct OduWindow {
  void (*proc)(void* context, uint32_t message, uintptr_t wParam,
               intptr_t lParam);
  void* context;
};

namespace rv4410::platform {

namespace {

// Built on first use, so that a call made during static initialisation already finds the lock.
std::mutex& WindowsLock() {
  static std::mutex lock;
  return lock;
}

// The handles created and not yet destroyed; read and changed only with WindowsLock held.
std::set<HWND>& LiveWindows() {
  static std::set<HWND> windows;
  return windows;
}

}  // namespace

// The answer can be out of date once the lock is released, so sending looks the handle up again.
bool IsProgressWindow(HWND window) {
  std::lock_guard<std::mutex> hold(WindowsLock());
  return window && LiveWindows().count(window) != 0;
}

void SendProgressMessage(HWND window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) {
  OduWindow copy{};
  {
    std::lock_guard<std::mutex> hold(WindowsLock());
    // The handle is compared as a value before it is followed, so a message to a destroyed window
    // is dropped without touching freed memory.
    if (!window || !LiveWindows().count(window)) return;
    copy = *window;
  }
  // Called unlocked: the procedure may destroy this or another window.
  if (copy.proc) copy.proc(copy.context, message, wParam, lParam);
}

}  // namespace rv4410::platform

extern "C" HWND odu_CreateProgressWindow(void (*proc)(void* context,
                                                      uint32_t message,
                                                      uintptr_t wParam,
                                                      intptr_t lParam),
                                         void* context) {
  // An exception must not leave a C function, so a failed allocation becomes a null handle.
  try {
    HWND window = new OduWindow{proc, context};
    std::lock_guard<std::mutex> hold(rv4410::platform::WindowsLock());
    rv4410::platform::LiveWindows().insert(window);
    return window;
  } catch (...) {
    return nullptr;
  }
}

extern "C" void odu_DestroyProgressWindow(HWND window) {
  std::lock_guard<std::mutex> hold(rv4410::platform::WindowsLock());
  // erase returns 1 only for a live handle, so null or a second destroy does nothing. Deleting
  // under the lock keeps the window whole while a sender copies it.
  if (window && rv4410::platform::LiveWindows().erase(window)) delete window;
}
