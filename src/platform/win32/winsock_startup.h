#pragma once

namespace rv4410::platform {

// Starts Windows Sockets once, on first use (never from DllMain, where it
// risks a loader deadlock). Returns the WSAStartup result.
int EnsureWinsock();

}  // namespace rv4410::platform
