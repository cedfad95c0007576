/**
 * @file rv4410_results.h
 * @brief Names and meanings of the result codes of rv4410.h.
 *
 * Header-only and C89: nothing to link, and it needs nothing from rv4410.h.
 * Generated from the library's own table of result codes (the one the
 * library and odu use) by odu_results_header; do not edit it by hand.
 */
#ifndef RV4410_RESULTS_H
#define RV4410_RESULTS_H
/* clang-format off */

/** @def ODU_RESULTS_INLINE
 * `inline` where the compiler has it (C99, C++, or as an extension). */
#if defined(__cplusplus) || \
    (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define ODU_RESULTS_INLINE inline
#elif defined(__GNUC__)
#define ODU_RESULTS_INLINE __inline__
#elif defined(_MSC_VER)
#define ODU_RESULTS_INLINE __inline
#else
#define ODU_RESULTS_INLINE
#endif

/**
 * @brief The Windows name of a result code, such as
 * "ERROR_INVALID_PASSWORD" for 86.
 * @param code a result code of the library.
 * @return a static text; "UNKNOWN" for a code the library
 * does not describe (never null).
 */
static ODU_RESULTS_INLINE const char *odu_ResultName(unsigned long code) {
  switch (code) {
    case 0:
      return "ERROR_SUCCESS";
    case 1:
      return "ERROR_INVALID_FUNCTION";
    case 2:
      return "ERROR_FILE_NOT_FOUND";
    case 3:
      return "ERROR_PATH_NOT_FOUND";
    case 4:
      return "ERROR_TOO_MANY_OPEN_FILES";
    case 5:
      return "ERROR_ACCESS_DENIED";
    case 6:
      return "ERROR_INVALID_HANDLE";
    case 8:
      return "ERROR_NOT_ENOUGH_MEMORY";
    case 9:
      return "ERROR_INVALID_BLOCK";
    case 13:
      return "ERROR_INVALID_DATA";
    case 21:
      return "ERROR_NOT_READY";
    case 22:
      return "ERROR_BAD_COMMAND";
    case 29:
      return "ERROR_WRITE_FAULT";
    case 30:
      return "ERROR_READ_FAULT";
    case 31:
      return "ERROR_GEN_FAILURE";
    case 32:
      return "ERROR_SHARING_VIOLATION";
    case 33:
      return "ERROR_LOCK_VIOLATION";
    case 86:
      return "ERROR_INVALID_PASSWORD";
    case 87:
      return "ERROR_INVALID_PARAMETER";
    case 113:
      return "ERROR_NO_MORE_SEARCH_HANDLES";
    case 170:
      return "ERROR_BUSY";
    case 206:
      return "ERROR_FILENAME_EXCED_RANGE";
    case 1058:
      return "ERROR_SERVICE_DISABLED";
    case 1117:
      return "ERROR_IO_DEVICE";
    case 1118:
      return "ERROR_SERIAL_NO_DEVICE";
    case 1167:
      return "ERROR_DEVICE_NOT_CONNECTED";
    case 1226:
      return "ERROR_GRACEFUL_DISCONNECT";
    case 1460:
      return "ERROR_TIMEOUT";
    case 1921:
      return "ERROR_CANT_RESOLVE_FILENAME";
    case 10004:
      return "WSAEINTR";
    case 10009:
      return "WSAEBADF";
    case 10013:
      return "WSAEACCES";
    case 10014:
      return "WSAEFAULT";
    case 10022:
      return "WSAEINVAL";
    case 10024:
      return "WSAEMFILE";
    case 10035:
      return "WSAEWOULDBLOCK";
    case 10036:
      return "WSAEINPROGRESS";
    case 10037:
      return "WSAEALREADY";
    case 10038:
      return "WSAENOTSOCK";
    case 10040:
      return "WSAEMSGSIZE";
    case 10048:
      return "WSAEADDRINUSE";
    case 10049:
      return "WSAEADDRNOTAVAIL";
    case 10050:
      return "WSAENETDOWN";
    case 10051:
      return "WSAENETUNREACH";
    case 10052:
      return "WSAENETRESET";
    case 10053:
      return "WSAECONNABORTED";
    case 10054:
      return "WSAECONNRESET";
    case 10055:
      return "WSAENOBUFS";
    case 10056:
      return "WSAEISCONN";
    case 10057:
      return "WSAENOTCONN";
    case 10060:
      return "WSAETIMEDOUT";
    case 10061:
      return "WSAECONNREFUSED";
    case 10064:
      return "WSAEHOSTDOWN";
    case 10065:
      return "WSAEHOSTUNREACH";
    case 11001:
      return "WSAHOST_NOT_FOUND";
    case 11002:
      return "WSATRY_AGAIN";
    case 12002:
      return "ERROR_INTERNET_TIMEOUT";
    case 12003:
      return "ERROR_INTERNET_EXTENDED_ERROR";
    case 12004:
      return "ERROR_INTERNET_INTERNAL_ERROR";
    case 12007:
      return "ERROR_INTERNET_NAME_NOT_RESOLVED";
    case 12014:
      return "ERROR_INTERNET_INCORRECT_PASSWORD";
    case 12015:
      return "ERROR_INTERNET_LOGIN_FAILURE";
    case 12029:
      return "ERROR_INTERNET_CANNOT_CONNECT";
    case 12030:
      return "ERROR_INTERNET_CONNECTION_ABORTED";
    case 12031:
      return "ERROR_INTERNET_CONNECTION_RESET";
  }
  return "UNKNOWN";
}

/**
 * @brief What a result code means for a caller of the library.
 * @param code a result code of the library.
 * @return a static text in lower case without a full stop; for a
 * code the library does not describe, a text that says so (never
 * null).
 */
static ODU_RESULTS_INLINE const char *odu_ResultText(unsigned long code) {
  switch (code) {
    case 0:
      return "success";
    case 1:
      return "the connection does not offer the operation, or the unit answered with an error line";
    case 2:
      return "the file does not exist, or the unit found no uploaded firmware image";
    case 3:
      return "the folder of the file does not exist";
    case 4:
      return "the host has too many files open";
    case 5:
      return "access was denied (the file or port is protected or held by another program)";
    case 6:
      return "the handle names no open unit connection";
    case 8:
      return "the host ran out of memory";
    case 9:
      return "logged records kept coming back out of order";
    case 13:
      return "the unit rejected an argument, a checksum does not match, a reply was malformed, or the firmware image failed its check";
    case 21:
      return "the unit's serial port does not exist";
    case 22:
      return "the unit did not know the command";
    case 29:
      return "the connection cannot send lines";
    case 30:
      return "the connection cannot read lines";
    case 31:
      return "a device or file failed in a way the host does not name";
    case 32:
      return "the file is held open by another program";
    case 33:
      return "another program has locked a part of the file";
    case 86:
      return "the unit rejected the console password";
    case 87:
      return "an argument is not valid";
    case 113:
      return "all 256 handles are in use";
    case 170:
      return "the connection is already inside another call";
    case 206:
      return "the file name is too long";
    case 1058:
      return "the unit's login dialogue did not show the expected prompts";
    case 1117:
      return "the device failed to read or write";
    case 1118:
      return "no serial port of the unit was found";
    case 1167:
      return "the unit's serial port went away";
    case 1226:
      return "the unit closed the connection";
    case 1460:
      return "the unit did not answer in time";
    case 1921:
      return "the file name cannot be resolved (too many links)";
    case 10004:
      return "a socket call was interrupted";
    case 10009:
      return "the socket is not valid";
    case 10013:
      return "the socket access was denied";
    case 10014:
      return "a socket call was given a bad address";
    case 10022:
      return "a socket call was given an invalid argument";
    case 10024:
      return "the host has too many sockets open";
    case 10035:
      return "the socket call would block";
    case 10036:
      return "a socket call is in progress";
    case 10037:
      return "the socket call is already under way";
    case 10038:
      return "the handle is no socket";
    case 10040:
      return "the message is too long";
    case 10048:
      return "the address is already in use";
    case 10049:
      return "the address is not available";
    case 10050:
      return "the network is down";
    case 10051:
      return "the network is unreachable";
    case 10052:
      return "the network dropped the connection on reset";
    case 10053:
      return "the connection was aborted";
    case 10054:
      return "the unit reset the connection";
    case 10055:
      return "the host has no buffer space for the socket";
    case 10056:
      return "the socket is already connected";
    case 10057:
      return "the socket is not connected";
    case 10060:
      return "the connection attempt timed out";
    case 10061:
      return "the unit refused the connection";
    case 10064:
      return "the host is down";
    case 10065:
      return "the host is unreachable";
    case 11001:
      return "the host name does not resolve";
    case 11002:
      return "the host name could not be resolved just now";
    case 12002:
      return "the FTP transfer timed out";
    case 12003:
      return "the unit's FTP server refused a step (missing folder, store failed)";
    case 12004:
      return "the FTP client failed inside itself";
    case 12007:
      return "the FTP server name does not resolve";
    case 12014:
      return "the FTP server rejected the password";
    case 12015:
      return "the FTP login failed";
    case 12029:
      return "no FTP server answered at the unit's address";
    case 12030:
      return "the FTP connection was aborted";
    case 12031:
      return "the FTP connection was reset";
  }
  return "a code of the operating system or network that this library does not describe";
}

/* clang-format on */
#endif
