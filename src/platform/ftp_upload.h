// Storing one file on an FTP server: active mode, binary type. Failures are
// the Internet-transfer numbers a Windows caller would see (12029 cannot
// connect, 12015 login failure, 12003 error reply from the server such as a
// missing folder, 12002 timeout, 12007 name not resolved), or a system error
// number for the local file. Each result is that of the first failed step.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace rv4410::platform {

namespace inet {
inline constexpr Result kTimeout = 12002;
inline constexpr Result kExtendedError = 12003;
inline constexpr Result kInternalError = 12004;
inline constexpr Result kNameNotResolved = 12007;
inline constexpr Result kLoginFailure = 12015;
inline constexpr Result kCannotConnect = 12029;
inline constexpr Result kConnectionAborted = 12030;
inline constexpr Result kConnectionReset = 12031;
}  // namespace inet

struct FtpUploadRequest {
  std::string host;  // dotted address or name
  uint16_t port = 21;
  std::string user;
  std::string password;
  std::string directory;   // absolute, changed to before the store
  std::string remoteName;  // stored under this name in directory
  std::string localPath;
  int connectTimeoutMs = 10000;
  int replyTimeoutMs = 3000;  // bound on each wait for the server
};

class FtpUploader {
 public:
  virtual ~FtpUploader() = default;
  virtual Result PutFile(const FtpUploadRequest& request) = 0;
};

FtpUploader& SystemFtpUploader();
FtpUploader& CurrentFtpUploader();
// Tests hand in a fake; null restores the system's FTP client.
void SetFtpUploaderForTesting(FtpUploader* uploader);

}  // namespace rv4410::platform
