// The result of every internal operation: 0 for success, else a Windows
// error number (base/result_codes.h). A result cannot be dropped unmarked;
// one dropped on purpose is cast to void with the reason beside it.
#pragma once

#include <cstdint>

#include "base/result_codes.h"

namespace rv4410 {

// The attribute sits on the class, so a function returning a Result by value gets the discard
// warning without carrying the attribute itself.
class [[nodiscard]] Result {
 public:
  // A default Result is a success, so a failure path has to assign its code.
  constexpr Result() = default;
  // Left implicit so that a bare number converts: the constants below are initialised this way,
  // and a Result can be compared with a number directly. The number is not checked against the
  // table, so codes that FindResultCode does not know are accepted too.
  constexpr Result(uint32_t code) : code_(code) {}
  // The number as the exports hand it on.
  constexpr uint32_t code() const { return code_; }
  // Explicit, so that if (r) does not compile; an implicit conversion would make it true on
  // failure. It would also make comparing a Result with a plain number ambiguous. Use ok() to test
  // for success.
  explicit constexpr operator uint32_t() const { return code_; }
  constexpr bool ok() const { return code_ == 0; }

  friend constexpr bool operator==(Result a, Result b) {
    return a.code_ == b.code_;
  }
  friend constexpr bool operator!=(Result a, Result b) {
    return a.code_ != b.code_;
  }
  // A template on the stream type, so this header needs no stream include. It prints the number
  // and not the name: kTimeout appears as 1460 with default formatting.
  template <class Stream>
  friend Stream& operator<<(Stream& out, Result r) {
    out << r.code_;
    return out;
  }

 private:
  uint32_t code_ = 0;
};

namespace err {
// Being constexpr, each constant is looked up in the table while compiling, so a new one needs its
// row in kResultCodes first and a misspelt name stops the build. This one equals a default Result.
inline constexpr Result kSuccess = CodeNamed("ERROR_SUCCESS");
inline constexpr Result kInvalidFunction = CodeNamed("ERROR_INVALID_FUNCTION");
inline constexpr Result kFileNotFound = CodeNamed("ERROR_FILE_NOT_FOUND");
inline constexpr Result kPathNotFound = CodeNamed("ERROR_PATH_NOT_FOUND");
inline constexpr Result kAccessDenied = CodeNamed("ERROR_ACCESS_DENIED");
inline constexpr Result kInvalidHandle = CodeNamed("ERROR_INVALID_HANDLE");
inline constexpr Result kNotEnoughMemory = CodeNamed("ERROR_NOT_ENOUGH_MEMORY");
inline constexpr Result kInvalidBlock = CodeNamed("ERROR_INVALID_BLOCK");
inline constexpr Result kInvalidData = CodeNamed("ERROR_INVALID_DATA");
// Three codes tell serial port failures apart: this one (21) when the unit's port does not exist,
// kSerialNoDevice (1118) when no port of the unit was found, and kDeviceNotConnected (1167) when
// the port went away.
inline constexpr Result kNotReady = CodeNamed("ERROR_NOT_READY");
inline constexpr Result kBadCommand = CodeNamed("ERROR_BAD_COMMAND");
inline constexpr Result kWriteFault = CodeNamed("ERROR_WRITE_FAULT");
inline constexpr Result kReadFault = CodeNamed("ERROR_READ_FAULT");
inline constexpr Result kSharingViolation =
    CodeNamed("ERROR_SHARING_VIOLATION");
inline constexpr Result kInvalidPassword = CodeNamed("ERROR_INVALID_PASSWORD");
inline constexpr Result kInvalidParameter =
    CodeNamed("ERROR_INVALID_PARAMETER");
inline constexpr Result kNoMoreHandles =
    CodeNamed("ERROR_NO_MORE_SEARCH_HANDLES");
inline constexpr Result kBusy = CodeNamed("ERROR_BUSY");
inline constexpr Result kServiceDisabled = CodeNamed("ERROR_SERVICE_DISABLED");
inline constexpr Result kSerialNoDevice = CodeNamed("ERROR_SERIAL_NO_DEVICE");
inline constexpr Result kDeviceNotConnected =
    CodeNamed("ERROR_DEVICE_NOT_CONNECTED");
inline constexpr Result kGracefulDisconnect =
    CodeNamed("ERROR_GRACEFUL_DISCONNECT");
inline constexpr Result kTimeout = CodeNamed("ERROR_TIMEOUT");
// From here on the table's rows have an empty header constant, so callers of the exports see these
// codes as numbers without a public name. An abrupt reset is 10054 here, while an orderly close by
// the unit is kGracefulDisconnect, 1226.
inline constexpr Result kWsaConnReset = CodeNamed("WSAECONNRESET");
inline constexpr Result kWsaNotConn = CodeNamed("WSAENOTCONN");
// Distinct from kTimeout: a connection attempt that timed out is 10060, a unit that did not answer
// in time 1460, and an FTP transfer kInetTimeout, 12002. Comparing with one does not match the
// others.
inline constexpr Result kWsaTimedOut = CodeNamed("WSAETIMEDOUT");
inline constexpr Result kWsaConnRefused = CodeNamed("WSAECONNREFUSED");
inline constexpr Result kWsaHostNotFound = CodeNamed("WSAHOST_NOT_FOUND");
inline constexpr Result kTooManyOpenFiles =
    CodeNamed("ERROR_TOO_MANY_OPEN_FILES");
inline constexpr Result kGenFailure = CodeNamed("ERROR_GEN_FAILURE");
inline constexpr Result kLockViolation = CodeNamed("ERROR_LOCK_VIOLATION");
inline constexpr Result kFilenameTooLong =
    CodeNamed("ERROR_FILENAME_EXCED_RANGE");
inline constexpr Result kIoDevice = CodeNamed("ERROR_IO_DEVICE");
inline constexpr Result kCantResolveFilename =
    CodeNamed("ERROR_CANT_RESOLVE_FILENAME");
// Windows Sockets numbers, as the socket layer translates the OS's errors.
inline constexpr Result kWsaInterrupted = CodeNamed("WSAEINTR");
inline constexpr Result kWsaBadHandle = CodeNamed("WSAEBADF");
inline constexpr Result kWsaAccess = CodeNamed("WSAEACCES");
inline constexpr Result kWsaFault = CodeNamed("WSAEFAULT");
inline constexpr Result kWsaInvalid = CodeNamed("WSAEINVAL");
// The socket counterpart of kTooManyOpenFiles: 10024 here, 4 there.
inline constexpr Result kWsaTooManySockets = CodeNamed("WSAEMFILE");
inline constexpr Result kWsaWouldBlock = CodeNamed("WSAEWOULDBLOCK");
inline constexpr Result kWsaInProgress = CodeNamed("WSAEINPROGRESS");
inline constexpr Result kWsaAlready = CodeNamed("WSAEALREADY");
inline constexpr Result kWsaNotSocket = CodeNamed("WSAENOTSOCK");
inline constexpr Result kWsaMessageSize = CodeNamed("WSAEMSGSIZE");
inline constexpr Result kWsaAddressInUse = CodeNamed("WSAEADDRINUSE");
inline constexpr Result kWsaAddressNotAvailable = CodeNamed("WSAEADDRNOTAVAIL");
inline constexpr Result kWsaNetDown = CodeNamed("WSAENETDOWN");
inline constexpr Result kWsaNetUnreachable = CodeNamed("WSAENETUNREACH");
inline constexpr Result kWsaNetReset = CodeNamed("WSAENETRESET");
inline constexpr Result kWsaConnAborted = CodeNamed("WSAECONNABORTED");
inline constexpr Result kWsaNoBuffers = CodeNamed("WSAENOBUFS");
inline constexpr Result kWsaIsConnected = CodeNamed("WSAEISCONN");
inline constexpr Result kWsaHostDown = CodeNamed("WSAEHOSTDOWN");
inline constexpr Result kWsaHostUnreachable = CodeNamed("WSAEHOSTUNREACH");
// A lookup that failed just now (11002), as opposed to kWsaHostNotFound (11001), where the name
// does not resolve.
inline constexpr Result kWsaTryAgain = CodeNamed("WSATRY_AGAIN");
// The Internet-transfer numbers of the FTP upload.
inline constexpr Result kInetTimeout = CodeNamed("ERROR_INTERNET_TIMEOUT");
inline constexpr Result kInetExtendedError =
    CodeNamed("ERROR_INTERNET_EXTENDED_ERROR");
inline constexpr Result kInetInternalError =
    CodeNamed("ERROR_INTERNET_INTERNAL_ERROR");
inline constexpr Result kInetNameNotResolved =
    CodeNamed("ERROR_INTERNET_NAME_NOT_RESOLVED");
// The general login failure, 12015. The table lists a rejected FTP password separately as 12014,
// which has no constant in this namespace.
inline constexpr Result kInetLoginFailure =
    CodeNamed("ERROR_INTERNET_LOGIN_FAILURE");
inline constexpr Result kInetCannotConnect =
    CodeNamed("ERROR_INTERNET_CANNOT_CONNECT");
inline constexpr Result kInetConnectionAborted =
    CodeNamed("ERROR_INTERNET_CONNECTION_ABORTED");
inline constexpr Result kInetConnectionReset =
    CodeNamed("ERROR_INTERNET_CONNECTION_RESET");
}  // namespace err

}  // namespace rv4410
