// A window that the library sends its progress messages to (firmware
// installation, default fill), each handed to `proc` on the sending thread.
#pragma once

#include <cstdint>

#include "rv4410.h"

namespace odu {

using ProgressProc = void (*)(void* context, uint32_t message, uintptr_t wParam,
                              intptr_t lParam);

// Null when no window could be made.
HWND OpenProgressWindow(ProgressProc proc, void* context);
void CloseProgressWindow(HWND window);

}  // namespace odu
