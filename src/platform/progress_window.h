// Progress windows: whether a handle is a window, and sending it a message.
#pragma once

#include <cstdint>

#include "rv4410.h"

namespace rv4410::platform {

bool IsProgressWindow(HWND window);
void SendProgressMessage(HWND window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam);

class ProgressWindows {
 public:
  virtual ~ProgressWindows() = default;
  virtual bool IsWindow(HWND window) = 0;
  virtual void Send(HWND window, uint32_t message, uintptr_t wParam,
                    intptr_t lParam) = 0;
};

ProgressWindows& SystemProgressWindows();

}  // namespace rv4410::platform
