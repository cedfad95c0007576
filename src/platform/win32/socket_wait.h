#pragma once

#include <winsock2.h>

#include "base/result.h"

namespace rv4410::platform {

enum class SocketEvent { kRead, kWrite, kConnect };

// Waits up to timeoutMs on a monotonic clock for the event; *ready tells
// whether it came. Returns a Windows Sockets number when the wait failed.
Result WaitForSocket(SOCKET s, SocketEvent event, int timeoutMs, bool* ready);

}  // namespace rv4410::platform
