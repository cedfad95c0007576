// FTP store through WinInet: active mode (no INTERNET_FLAG_PASSIVE), one
// directory change, then a binary store. A store that fails in active mode
// is tried once more in passive mode when the request allows it: WinInet
// fixes the mode per connection, so that try logs in again. The result is
// the failing call's own last error, read right after it, never one read
// after the closes.
#include <windows.h>
#include <wininet.h>

#include "platform/ftp_upload.h"

namespace rv4410::platform {

namespace {

// The failed call's own error; one that left none still failed.
Result LastFailure() {
  const DWORD error = GetLastError();
  return error != 0 ? error : inet::kInternalError;
}

void SetTimeout(HINTERNET handle, DWORD option, int ms) {
  DWORD value = ms > 0 ? static_cast<DWORD>(ms) : 1;
  InternetSetOptionA(handle, option, &value, sizeof value);
}

// Why the store failed: an answer the server gave (12003: a refused PORT
// reads just like a refused STOR), or a data connection it could not make
// (12029, its 425).
bool MayBeActiveRefused(Result r) {
  return r == inet::kExtendedError || r == inet::kCannotConnect;
}

class WinInetFtpUploader : public FtpUploader {
 public:
  Result PutFile(const FtpUploadRequest& request) override {
    HINTERNET session = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG,
                                      nullptr, nullptr, 0);
    if (!session) return LastFailure();
    SetTimeout(session, INTERNET_OPTION_CONNECT_TIMEOUT,
               request.connectTimeoutMs);
    SetTimeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT,
               request.replyTimeoutMs);
    SetTimeout(session, INTERNET_OPTION_SEND_TIMEOUT, request.dataTimeoutMs);
    SetTimeout(session, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
               request.replyTimeoutMs);
    SetTimeout(session, INTERNET_OPTION_DATA_SEND_TIMEOUT,
               request.dataTimeoutMs);

    const bool passiveFirst = request.mode == FtpMode::kPassiveOnly;
    bool storeFailed = false;
    Result r = Store(session, request, passiveFirst, &storeFailed);
    if (storeFailed && request.mode == FtpMode::kActiveThenPassive &&
        MayBeActiveRefused(r))
      r = Store(session, request, true, &storeFailed);
    InternetCloseHandle(session);
    return r;
  }

 private:
  // One connection, its directory change and the store; *storeFailed only
  // when the store itself failed, the one step the data connection's mode
  // can change.
  static Result Store(HINTERNET session, const FtpUploadRequest& request,
                      bool passive, bool* storeFailed) {
    *storeFailed = false;
    HINTERNET ftp = InternetConnectA(
        session, request.host.c_str(), request.port, request.user.c_str(),
        request.password.c_str(), INTERNET_SERVICE_FTP,
        passive ? INTERNET_FLAG_PASSIVE : 0, 1);
    if (!ftp) return LastFailure();
    Result r = 0;
    if (!FtpSetCurrentDirectoryA(ftp, request.directory.c_str())) {
      r = LastFailure();
    } else if (!FtpPutFileA(ftp, request.localPath.c_str(),
                            request.remoteName.c_str(),
                            FTP_TRANSFER_TYPE_BINARY, 1)) {
      r = LastFailure();
      *storeFailed = true;
    }
    InternetCloseHandle(ftp);
    return r;
  }
};

}  // namespace

FtpUploader& SystemFtpUploader() {
  static WinInetFtpUploader uploader;
  return uploader;
}

}  // namespace rv4410::platform
