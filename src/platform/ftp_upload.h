// Storing one file on an FTP server in binary type, the data connection as
// the request's mode says. Failures are the Internet-transfer numbers a
// Windows caller would see (12029 cannot connect, 12015 login failure, 12003
// error reply from the server such as a missing folder or a refused PORT,
// 12002 timeout, 12007 name not resolved), or a system error number for the
// local file. Each result is that of the first failed step; after a refused
// PORT, that of the passive attempt.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "base/settings.h"

namespace rv4410::platform {

// The FTP step's names for its codes (the table holds their numbers).
namespace inet {
inline constexpr Result kTimeout = err::kInetTimeout;
inline constexpr Result kExtendedError = err::kInetExtendedError;
inline constexpr Result kInternalError = err::kInetInternalError;
inline constexpr Result kNameNotResolved = err::kInetNameNotResolved;
inline constexpr Result kLoginFailure = err::kInetLoginFailure;
inline constexpr Result kCannotConnect = err::kInetCannotConnect;
inline constexpr Result kConnectionAborted = err::kInetConnectionAborted;
inline constexpr Result kConnectionReset = err::kInetConnectionReset;
}  // namespace inet

struct FtpUploadRequest {
  std::string host;  // dotted address or name
  uint16_t port = 21;
  std::string user;
  std::string password;
  std::string directory;   // absolute, changed to before the store
  std::string remoteName;  // stored under this name in directory
  std::string localPath;
  FtpMode mode = FtpMode::kActiveThenPassive;
  int connectTimeoutMs = 10000;
  // Bound on each wait for a reply of the server; the unit's server may
  // take long to confirm a stored image.
  int replyTimeoutMs = 3000;
  // Bound on a data connection that stalls.
  int dataTimeoutMs = 3000;
};

class FtpUploader {
 public:
  virtual ~FtpUploader() = default;
  virtual Result PutFile(const FtpUploadRequest& request) = 0;
};

FtpUploader& SystemFtpUploader();

}  // namespace rv4410::platform
