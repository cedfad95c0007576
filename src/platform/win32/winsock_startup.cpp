/*
 * Starts Winsock 2.2 through a static's one-time, thread-safe initialisation; a failure is kept,
 * not retried.
 */
#include "platform/win32/winsock_startup.h"

#include <winsock2.h>

namespace rv4410::platform {

int EnsureWinsock() {
  static const int result = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return result;
}

}  // namespace rv4410::platform
