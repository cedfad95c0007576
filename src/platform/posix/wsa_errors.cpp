#include "platform/posix/wsa_errors.h"

#include <netdb.h>

#include <cerrno>

namespace rv4410::platform {

Result WsaFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EINTR:
      return 10004;
    case EBADF:
      return 10009;
    case EACCES:
      return 10013;
    case EFAULT:
      return 10014;
    case EINVAL:
      return 10022;
    case EMFILE:
      return 10024;
    case EWOULDBLOCK:
      return 10035;
    case EINPROGRESS:
      return 10036;
    case EALREADY:
      return 10037;
    case ENOTSOCK:
      return 10038;
    case EMSGSIZE:
      return 10040;
    case EADDRINUSE:
      return 10048;
    case EADDRNOTAVAIL:
      return 10049;
    case ENETDOWN:
      return 10050;
    case ENETUNREACH:
      return 10051;
    case ENETRESET:
      return 10052;
    case ECONNABORTED:
      return 10053;
    case ECONNRESET:
      return 10054;
    case EPIPE:
      return 10054;
    case ENOBUFS:
      return 10055;
    case EISCONN:
      return 10056;
    case ENOTCONN:
      return 10057;
    case ETIMEDOUT:
      return 10060;
    case ECONNREFUSED:
      return 10061;
    case EHOSTDOWN:
      return 10064;
    case EHOSTUNREACH:
      return 10065;
    default:
      return 10050;
  }
}

Result WsaFromGaiError(int error) {
  switch (error) {
    case 0:
      return 0;
    case EAI_AGAIN:
      return 11002;
    case EAI_MEMORY:
      return 8;
    case EAI_SYSTEM:
      return WsaFromErrno(errno);
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
    default:
      return 11001;
  }
}

}  // namespace rv4410::platform
