/*
 * Hands both calls straight to the library, which makes the window itself here.
 */
#include "message_window.h"

namespace odu {

HWND OpenProgressWindow(ProgressProc proc, void* context) {
  return odu_CreateProgressWindow(proc, context);
}

void CloseProgressWindow(HWND window) { odu_DestroyProgressWindow(window); }

}  // namespace odu
