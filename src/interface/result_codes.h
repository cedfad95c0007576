// The one table of result codes: the Windows name of each code this library
// produces or passes on, and what it means here. The CLI prints from it and
// include/rv4410_results.h is generated from it.
#pragma once

#include <cstdint>

namespace rv4410 {

// One row of the table. Rows are compile-time constants and their texts string literals, so a
// pointer to a row or to its text stays valid while the library is loaded and must not be freed.
struct ResultCodeInfo {
  // The only field the lookup compares. Zero is a real row, and kUnknownResult carries zero too,
  // so an unknown code is told by the null from FindResultCode, not by this field; whoever prints
  // it must use the number it looked up.
  uint32_t code;
  // Spelled as the Windows constant. The socket codes, 10004 to 11002, have names that begin with
  // WSA, and those from 12002 on begin with ERROR_INTERNET.
  const char* name;
  // What the code says in this library, which can differ from the general Windows sense: 1058
  // stands for a login dialogue without the expected prompts, not for a disabled service. Where
  // causes share a code, as with 1 and 13, the text joins them with "or".
  const char* meaning;
};

// Codes rise from row to row and none occurs twice. The lookup depends only on the second: of two
// rows with one code, the later would never be found. Similar events keep separate codes by where
// they arise: a time-out is 1460 when the unit does not answer, 10060 for a connection attempt and
// 12002 for an FTP transfer. Being inline, the table is one object however many source files
// include it.
inline constexpr ResultCodeInfo kResultCodes[] = {
    {0, "ERROR_SUCCESS", "success"},
    {1, "ERROR_INVALID_FUNCTION",
     "the connection does not offer the operation, or the unit answered with "
     "an error line"},
    {2, "ERROR_FILE_NOT_FOUND",
     "the file does not exist, or the unit found no uploaded firmware image"},
    {3, "ERROR_PATH_NOT_FOUND", "the folder of the file does not exist"},
    {4, "ERROR_TOO_MANY_OPEN_FILES", "the host has too many files open"},
    {5, "ERROR_ACCESS_DENIED",
     "access was denied (the file or port is protected or held by another "
     "program)"},
    {6, "ERROR_INVALID_HANDLE", "the handle names no open unit connection"},
    {8, "ERROR_NOT_ENOUGH_MEMORY", "the host ran out of memory"},
    {9, "ERROR_INVALID_BLOCK", "logged records kept coming back out of order"},
    {13, "ERROR_INVALID_DATA",
     "the unit rejected an argument, a checksum does not match, a reply was "
     "malformed, or the firmware image failed its check"},
    {21, "ERROR_NOT_READY", "the unit's serial port does not exist"},
    {22, "ERROR_BAD_COMMAND", "the unit did not know the command"},
    {29, "ERROR_WRITE_FAULT", "the connection cannot send lines"},
    {30, "ERROR_READ_FAULT", "the connection cannot read lines"},
    {31, "ERROR_GEN_FAILURE", "a device of the host is not working"},
    {32, "ERROR_SHARING_VIOLATION", "the file is held open by another program"},
    {33, "ERROR_LOCK_VIOLATION", "another program has locked part of the file"},
    {86, "ERROR_INVALID_PASSWORD", "the unit rejected the console password"},
    {87, "ERROR_INVALID_PARAMETER", "an argument is not valid"},
    {113, "ERROR_NO_MORE_SEARCH_HANDLES", "all 256 handles are in use"},
    {170, "ERROR_BUSY", "the connection is already inside another call"},
    {206, "ERROR_FILENAME_EXCED_RANGE", "the file name is too long"},
    {1058, "ERROR_SERVICE_DISABLED",
     "the unit's login dialogue did not show the expected prompts"},
    {1117, "ERROR_IO_DEVICE", "an input or output error on the device"},
    {1118, "ERROR_SERIAL_NO_DEVICE", "no serial port of the unit was found"},
    {1167, "ERROR_DEVICE_NOT_CONNECTED", "the unit's serial port went away"},
    {1226, "ERROR_GRACEFUL_DISCONNECT", "the unit closed the connection"},
    {1460, "ERROR_TIMEOUT", "the unit did not answer in time"},
    {1921, "ERROR_CANT_RESOLVE_FILENAME",
     "the file name cannot be resolved (too many links)"},
    {10004, "WSAEINTR", "a socket call was interrupted"},
    {10009, "WSAEBADF", "the socket handle is not valid"},
    {10013, "WSAEACCES", "access to the socket was denied"},
    {10014, "WSAEFAULT", "an address given to the socket layer is not valid"},
    {10022, "WSAEINVAL", "an argument to the socket layer is not valid"},
    {10024, "WSAEMFILE", "the host has too many sockets open"},
    {10035, "WSAEWOULDBLOCK", "the socket operation would block"},
    {10036, "WSAEINPROGRESS", "a socket operation is in progress"},
    {10037, "WSAEALREADY", "an operation is already in progress on the socket"},
    {10038, "WSAENOTSOCK", "the handle is not a socket"},
    {10040, "WSAEMSGSIZE", "the message is too long for the socket"},
    {10048, "WSAEADDRINUSE", "the address is already in use"},
    {10049, "WSAEADDRNOTAVAIL", "the address is not available"},
    {10050, "WSAENETDOWN", "the network is down"},
    {10051, "WSAENETUNREACH", "the network is unreachable"},
    {10052, "WSAENETRESET", "the network dropped the connection"},
    {10053, "WSAECONNABORTED", "the connection was aborted"},
    {10054, "WSAECONNRESET", "the unit reset the connection"},
    {10055, "WSAENOBUFS", "the host has no buffer space for the socket"},
    {10056, "WSAEISCONN", "the socket is already connected"},
    {10057, "WSAENOTCONN", "the socket is not connected"},
    {10060, "WSAETIMEDOUT", "the connection attempt timed out"},
    {10061, "WSAECONNREFUSED", "the unit refused the connection"},
    {10064, "WSAEHOSTDOWN", "the host is down"},
    {10065, "WSAEHOSTUNREACH", "the host is unreachable"},
    {11001, "WSAHOST_NOT_FOUND", "the host name does not resolve"},
    {11002, "WSATRY_AGAIN", "the host name could not be resolved just now"},
    {12002, "ERROR_INTERNET_TIMEOUT", "the FTP transfer timed out"},
    {12003, "ERROR_INTERNET_EXTENDED_ERROR",
     "the unit's FTP server refused a step (missing folder, store failed)"},
    {12004, "ERROR_INTERNET_INTERNAL_ERROR",
     "the FTP client failed internally"},
    {12007, "ERROR_INTERNET_NAME_NOT_RESOLVED",
     "the FTP server name does not resolve"},
    {12014, "ERROR_INTERNET_INCORRECT_PASSWORD",
     "the FTP server rejected the password"},
    {12015, "ERROR_INTERNET_LOGIN_FAILURE", "the FTP login failed"},
    {12029, "ERROR_INTERNET_CANNOT_CONNECT",
     "no FTP server answered at the unit's address"},
    {12030, "ERROR_INTERNET_CONNECTION_ABORTED",
     "the FTP connection was aborted"},
    {12031, "ERROR_INTERNET_CONNECTION_RESET", "the FTP connection was reset"},
};

// What a code outside the table is called; its number is never looked up.
inline constexpr ResultCodeInfo kUnknownResult = {
    0, "UNKNOWN",
    "a code of the operating system or network that this library does not "
    "describe"};

// Null when the code is not in the table.
inline const ResultCodeInfo* FindResultCode(uint32_t code) {
  // Scans from the top and stops at the first match: 6 is found in the seventh row, while 7, which
  // no row holds, runs to the end. The loop variable must stay a reference, since its address is
  // returned; the address of a copy would dangle.
  for (const ResultCodeInfo& info : kResultCodes)
    if (info.code == code) return &info;
  // Null does not mean success, which has its own row for 0. Callers must test for it before they
  // read a name or meaning.
  return nullptr;
}

}  // namespace rv4410
