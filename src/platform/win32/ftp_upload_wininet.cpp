// FTP store through WinInet: active mode (no INTERNET_FLAG_PASSIVE), one
// directory change, then a binary store. The result is the failing call's
// own last error, read right after it, never one read after the closes.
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

    Result r = 0;
    HINTERNET ftp = InternetConnectA(
        session, request.host.c_str(), request.port, request.user.c_str(),
        request.password.c_str(), INTERNET_SERVICE_FTP, 0, 1);
    if (!ftp) {
      r = LastFailure();
    } else {
      if (!FtpSetCurrentDirectoryA(ftp, request.directory.c_str()))
        r = LastFailure();
      else if (!FtpPutFileA(ftp, request.localPath.c_str(),
                            request.remoteName.c_str(),
                            FTP_TRANSFER_TYPE_BINARY, 1))
        r = LastFailure();
      InternetCloseHandle(ftp);
    }
    InternetCloseHandle(session);
    return r;
  }
};

}  // namespace

FtpUploader& SystemFtpUploader() {
  static WinInetFtpUploader uploader;
  return uploader;
}

}  // namespace rv4410::platform
