/*
 * Translates errno values and getaddrinfo results into Windows Sockets numbers through two
 * switches. Zero stays zero in both, so a caller can pass a status straight through, and an
 * unlisted code still becomes a failure. The resolver switch hands system errors on to the errno
 * one.
 */
#include "platform/posix/wsa_errors.h"

#include <netdb.h>

#include <cerrno>

namespace rv4410::platform {

Result WsaFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EINTR:
      return err::kWsaInterrupted;
    case EBADF:
      return err::kWsaBadHandle;
    case EACCES:
      return err::kWsaAccess;
    case EFAULT:
      return err::kWsaFault;
    case EINVAL:
      return err::kWsaInvalid;
    case EMFILE:
      return err::kWsaTooManySockets;
    // On Linux EAGAIN has this same value, so a separate case for it would not compile.
    case EWOULDBLOCK:
      return err::kWsaWouldBlock;
    case EINPROGRESS:
      return err::kWsaInProgress;
    case EALREADY:
      return err::kWsaAlready;
    case ENOTSOCK:
      return err::kWsaNotSocket;
    case EMSGSIZE:
      return err::kWsaMessageSize;
    case EADDRINUSE:
      return err::kWsaAddressInUse;
    case EADDRNOTAVAIL:
      return err::kWsaAddressNotAvailable;
    case ENETDOWN:
      return err::kWsaNetDown;
    case ENETUNREACH:
      return err::kWsaNetUnreachable;
    case ENETRESET:
      return err::kWsaNetReset;
    case ECONNABORTED:
      return err::kWsaConnAborted;
    case ECONNRESET:
      return err::kWsaConnReset;
    // Sending after the connection has gone gives EPIPE here; it is reported as a reset, 10054,
    // just like ECONNRESET.
    case EPIPE:
      return err::kWsaConnReset;
    case ENOBUFS:
      return err::kWsaNoBuffers;
    case EISCONN:
      return err::kWsaIsConnected;
    case ENOTCONN:
      return err::kWsaNotConn;
    case ETIMEDOUT:
      return err::kWsaTimedOut;
    case ECONNREFUSED:
      return err::kWsaConnRefused;
    case EHOSTDOWN:
      return err::kWsaHostDown;
    case EHOSTUNREACH:
      return err::kWsaHostUnreachable;
    // Any other errno is reported as network down, which keeps an unknown failure from passing as
    // 0.
    default:
      return err::kWsaNetDown;
  }
}

Result WsaFromGaiError(int error) {
  switch (error) {
    case 0:
      return 0;
    case EAI_AGAIN:
      return err::kWsaTryAgain;
    case EAI_MEMORY:
      return err::kNotEnoughMemory;
    // The resolver leaves the real cause in errno, so this must be called before anything else can
    // change it.
    case EAI_SYSTEM:
      return WsaFromErrno(errno);
    case EAI_NONAME:
#ifdef EAI_NODATA
    // Guarded because not every C library defines it; like EAI_NONAME it falls through to host not
    // found.
    case EAI_NODATA:
#endif
    default:
      return err::kWsaHostNotFound;
  }
}

}  // namespace rv4410::platform
