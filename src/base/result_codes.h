// The one table of result codes: the Windows name of each code this library
// produces or passes on, the public header's constant for it (empty where
// the header has none), and what it means here. The library's own names for
// the codes, the checks of the header's constants and the CLI's messages all
// come from here. Header-only: the tool reads it without library internals.
#pragma once

#include <cstdint>

namespace rv4410 {

struct ResultCodeInfo {
  uint32_t code;
  const char* name;
  const char* meaning;
  const char* constant;
};

inline constexpr ResultCodeInfo kResultCodes[] = {
    {0, "ERROR_SUCCESS", "success", "ODU_SUCCESS"},
    {1, "ERROR_INVALID_FUNCTION",
     "the connection does not offer the operation, or the unit answered with "
     "an error line",
     "ODU_ERROR_INVALID_FUNCTION"},
    {2, "ERROR_FILE_NOT_FOUND",
     "the file does not exist, or the unit found no uploaded firmware image",
     "ODU_ERROR_FILE_NOT_FOUND"},
    {3, "ERROR_PATH_NOT_FOUND", "the folder of the file does not exist",
     "ODU_ERROR_PATH_NOT_FOUND"},
    {4, "ERROR_TOO_MANY_OPEN_FILES", "the host has too many files open", ""},
    {5, "ERROR_ACCESS_DENIED",
     "access was denied (the file or port is protected or held by another "
     "program)",
     "ODU_ERROR_ACCESS_DENIED"},
    {6, "ERROR_INVALID_HANDLE", "the handle names no open unit connection",
     "ODU_ERROR_INVALID_HANDLE"},
    {8, "ERROR_NOT_ENOUGH_MEMORY", "the host ran out of memory",
     "ODU_ERROR_NOT_ENOUGH_MEMORY"},
    {9, "ERROR_INVALID_BLOCK", "logged records kept coming back out of order",
     "ODU_ERROR_INVALID_BLOCK"},
    {13, "ERROR_INVALID_DATA",
     "the unit rejected an argument, a checksum does not match, a reply was "
     "malformed, or the firmware image failed its check",
     "ODU_ERROR_INVALID_DATA"},
    {21, "ERROR_NOT_READY", "the unit's serial port does not exist",
     "ODU_ERROR_NOT_READY"},
    {22, "ERROR_BAD_COMMAND", "the unit did not know the command",
     "ODU_ERROR_BAD_COMMAND"},
    {29, "ERROR_WRITE_FAULT", "the connection cannot send lines",
     "ODU_ERROR_WRITE_FAULT"},
    {30, "ERROR_READ_FAULT", "the connection cannot read lines",
     "ODU_ERROR_READ_FAULT"},
    {31, "ERROR_GEN_FAILURE",
     "a device or file failed in a way the host does not name", ""},
    {32, "ERROR_SHARING_VIOLATION", "the file is held open by another program",
     "ODU_ERROR_SHARING_VIOLATION"},
    {33, "ERROR_LOCK_VIOLATION",
     "another program has locked a part of the file", ""},
    {86, "ERROR_INVALID_PASSWORD", "the unit rejected the console password",
     "ODU_ERROR_INVALID_PASSWORD"},
    {87, "ERROR_INVALID_PARAMETER", "an argument is not valid",
     "ODU_ERROR_INVALID_PARAMETER"},
    {113, "ERROR_NO_MORE_SEARCH_HANDLES", "all 256 handles are in use",
     "ODU_ERROR_NO_MORE_SEARCH_HANDLES"},
    {170, "ERROR_BUSY", "the connection is already inside another call",
     "ODU_ERROR_BUSY"},
    {206, "ERROR_FILENAME_EXCED_RANGE", "the file name is too long", ""},
    {1058, "ERROR_SERVICE_DISABLED",
     "the unit's login dialogue did not show the expected prompts",
     "ODU_ERROR_SERVICE_DISABLED"},
    {1117, "ERROR_IO_DEVICE", "the device failed to read or write", ""},
    {1118, "ERROR_SERIAL_NO_DEVICE", "no serial port of the unit was found",
     "ODU_ERROR_SERIAL_NO_DEVICE"},
    {1167, "ERROR_DEVICE_NOT_CONNECTED", "the unit's serial port went away",
     "ODU_ERROR_DEVICE_NOT_CONNECTED"},
    {1226, "ERROR_GRACEFUL_DISCONNECT", "the unit closed the connection",
     "ODU_ERROR_GRACEFUL_DISCONNECT"},
    {1460, "ERROR_TIMEOUT", "the unit did not answer in time",
     "ODU_ERROR_TIMEOUT"},
    {1921, "ERROR_CANT_RESOLVE_FILENAME",
     "the file name cannot be resolved (too many links)", ""},
    {10004, "WSAEINTR", "a socket call was interrupted", ""},
    {10009, "WSAEBADF", "the socket is not valid", ""},
    {10013, "WSAEACCES", "the socket access was denied", ""},
    {10014, "WSAEFAULT", "a socket call was given a bad address", ""},
    {10022, "WSAEINVAL", "a socket call was given an invalid argument", ""},
    {10024, "WSAEMFILE", "the host has too many sockets open", ""},
    {10035, "WSAEWOULDBLOCK", "the socket call would block", ""},
    {10036, "WSAEINPROGRESS", "a socket call is in progress", ""},
    {10037, "WSAEALREADY", "the socket call is already under way", ""},
    {10038, "WSAENOTSOCK", "the handle is no socket", ""},
    {10040, "WSAEMSGSIZE", "the message is too long", ""},
    {10048, "WSAEADDRINUSE", "the address is already in use", ""},
    {10049, "WSAEADDRNOTAVAIL", "the address is not available", ""},
    {10050, "WSAENETDOWN", "the network is down", ""},
    {10051, "WSAENETUNREACH", "the network is unreachable", ""},
    {10052, "WSAENETRESET", "the network dropped the connection on reset", ""},
    {10053, "WSAECONNABORTED", "the connection was aborted", ""},
    {10054, "WSAECONNRESET", "the unit reset the connection", ""},
    {10055, "WSAENOBUFS", "the host has no buffer space for the socket", ""},
    {10056, "WSAEISCONN", "the socket is already connected", ""},
    {10057, "WSAENOTCONN", "the socket is not connected", ""},
    {10060, "WSAETIMEDOUT", "the connection attempt timed out", ""},
    {10061, "WSAECONNREFUSED", "the unit refused the connection", ""},
    {10064, "WSAEHOSTDOWN", "the host is down", ""},
    {10065, "WSAEHOSTUNREACH", "the host is unreachable", ""},
    {11001, "WSAHOST_NOT_FOUND", "the host name does not resolve", ""},
    {11002, "WSATRY_AGAIN", "the host name could not be resolved just now", ""},
    {12002, "ERROR_INTERNET_TIMEOUT", "the FTP transfer timed out", ""},
    {12003, "ERROR_INTERNET_EXTENDED_ERROR",
     "the unit's FTP server refused a step (missing folder, store failed)", ""},
    {12004, "ERROR_INTERNET_INTERNAL_ERROR",
     "the FTP client failed inside itself", ""},
    {12007, "ERROR_INTERNET_NAME_NOT_RESOLVED",
     "the FTP server name does not resolve", ""},
    {12014, "ERROR_INTERNET_INCORRECT_PASSWORD",
     "the FTP server rejected the password", ""},
    {12015, "ERROR_INTERNET_LOGIN_FAILURE", "the FTP login failed", ""},
    {12029, "ERROR_INTERNET_CANNOT_CONNECT",
     "no FTP server answered at the unit's address", ""},
    {12030, "ERROR_INTERNET_CONNECTION_ABORTED",
     "the FTP connection was aborted", ""},
    {12031, "ERROR_INTERNET_CONNECTION_RESET", "the FTP connection was reset",
     ""},
};

// What a code outside the table is called; its number is never looked up.
inline constexpr ResultCodeInfo kUnknownResult = {
    0, "UNKNOWN",
    "a code of the operating system or network that this library does not "
    "describe",
    ""};

// Null when the code is not in the table.
constexpr const ResultCodeInfo* FindResultCode(uint32_t code) {
  for (const ResultCodeInfo& info : kResultCodes)
    if (info.code == code) return &info;
  return nullptr;
}

namespace result_table {

constexpr bool SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Only ever evaluated at compile time: a name missing from the table is a
// call to this non-constexpr function, which fails the build.
inline uint32_t NameNotInTable() { return 0xFFFFFFFFu; }

}  // namespace result_table

// The code of a Windows name in the table, at compile time.
constexpr uint32_t CodeNamed(const char* name) {
  for (const ResultCodeInfo& info : kResultCodes)
    if (result_table::SameText(info.name, name)) return info.code;
  return result_table::NameNotInTable();
}

// Whether the table gives this code the header constant of that name.
constexpr bool HeaderConstantIs(uint32_t code, const char* constant) {
  const ResultCodeInfo* info = FindResultCode(code);
  return info && result_table::SameText(info->constant, constant);
}

}  // namespace rv4410
