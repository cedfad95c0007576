// Progress windows: whether a handle is a window, and sending it a message.
#pragma once

#include <cstdint>

#include "rv4410.h"

namespace rv4410::platform {

bool IsProgressWindow(HWND window);
void SendProgressMessage(HWND window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam);

}  // namespace rv4410::platform
