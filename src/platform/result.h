// Result codes as the library's C++ code spells them.
#pragma once

#include <cstdint>

namespace rv4410 {

using Result = uint32_t;

namespace err {
// Callers also compare with a plain 0, so this value cannot change on its own.
inline constexpr Result kSuccess = 0;
inline constexpr Result kInvalidFunction = 1;
inline constexpr Result kFileNotFound = 2;
inline constexpr Result kPathNotFound = 3;
inline constexpr Result kAccessDenied = 5;
inline constexpr Result kInvalidHandle = 6;
inline constexpr Result kNotEnoughMemory = 8;
inline constexpr Result kInvalidBlock = 9;
inline constexpr Result kInvalidData = 13;
inline constexpr Result kNotReady = 21;
inline constexpr Result kBadCommand = 22;
inline constexpr Result kWriteFault = 29;
inline constexpr Result kReadFault = 30;
inline constexpr Result kSharingViolation = 32;
inline constexpr Result kInvalidPassword = 86;
inline constexpr Result kInvalidParameter = 87;
inline constexpr Result kNoMoreHandles = 113;
inline constexpr Result kBusy = 170;
inline constexpr Result kServiceDisabled = 1058;
// Means that the search for the unit's port found no match, not that opening a port failed.
inline constexpr Result kSerialNoDevice = 1118;
inline constexpr Result kDeviceNotConnected = 1167;
inline constexpr Result kGracefulDisconnect = 1226;
// The socket's Receive and Send return this when a wait runs out; a connect that runs out returns
// kWsaTimedOut instead.
inline constexpr Result kTimeout = 1460;
// From here on the numbers are Windows Sockets codes, which start above 10000 and so stay apart
// from the system errors before them.
inline constexpr Result kWsaConnReset = 10054;
inline constexpr Result kWsaNotConn = 10057;
inline constexpr Result kWsaTimedOut = 10060;
inline constexpr Result kWsaConnRefused = 10061;
inline constexpr Result kWsaHostNotFound = 11001;
}  // namespace err

}  // namespace rv4410
