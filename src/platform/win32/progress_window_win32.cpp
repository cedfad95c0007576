/*
 * Checks a host's window and sends it messages; SendMessageA returns only after the window's
 * procedure has handled the message.
 */
#include <windows.h>

#include "platform/progress_window.h"

namespace rv4410::platform {

bool IsProgressWindow(HWND window) { return window && IsWindow(window); }

void SendProgressMessage(HWND window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) {
  SendMessageA(window, message, static_cast<WPARAM>(wParam),
               static_cast<LPARAM>(lParam));
}

}  // namespace rv4410::platform
