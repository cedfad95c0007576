// FTP store through libcurl, shaped like the Windows client the unit was made
// for: active mode with a plain PORT command, binary type, one CWD to the
// absolute folder, then STOR. A server or firewall that refuses PORT gets
// the store again in passive mode (EPSV, then PASV) on the same control
// connection, unless the request is active only. Errors come back as the
// WinInet numbers; a system without libcurl fails every upload with 12004.
#include <memory>
#include <string>

#include "platform/file_open.h"
#include "platform/ftp_upload.h"
#include "platform/posix/curl_library.h"

namespace rv4410::platform {

namespace {

long SecondsRoundedUp(int ms) { return ms <= 0 ? 1L : (ms + 999L) / 1000L; }

Result FromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_CONNECT:
      return inet::kCannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
      return inet::kNameNotResolved;
    case CURLE_LOGIN_DENIED:
      return inet::kLoginFailure;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return inet::kTimeout;
    // The server answered a command with an error reply: CWD to a missing
    // folder, STOR refused, PORT or PASV refused, the data connection not
    // made.
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
      return inet::kExtendedError;
    case CURLE_GOT_NOTHING:
      return inet::kConnectionAborted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return inet::kConnectionReset;
    case CURLE_OUT_OF_MEMORY:
      return err::kNotEnoughMemory;
    default:
      return inet::kInternalError;
  }
}

struct Source {
  ExclusiveReadFile file;
  Result error = 0;
};

size_t ReadSource(char* buffer, size_t size, size_t count, void* context) {
  Source* source = static_cast<Source*>(context);
  size_t got = 0;
  source->error = source->file.Read(buffer, size * count, &got);
  return source->error != 0 ? CURL_READFUNC_ABORT : got;
}

// "%2F" makes the first folder absolute; libcurl otherwise walks the path
// from the login folder.
bool BuildUrl(const CurlLibrary& lib, CURL* curl,
              const FtpUploadRequest& request, std::string* url) {
  std::string host = request.host;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  *url = "ftp://" + host + ":" + std::to_string(request.port) + "/%2F";
  std::string path = request.directory;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (!path.empty()) path += '/';
  path += request.remoteName;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string segment = path.substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    char* escaped =
        lib.easyEscape(curl, segment.c_str(), static_cast<int>(segment.size()));
    if (!escaped) return false;
    *url += escaped;
    lib.free(escaped);
    if (slash == std::string::npos) return true;
    *url += '/';
    start = slash + 1;
  }
}

class CurlFtpUploader : public FtpUploader {
 public:
  explicit CurlFtpUploader(const CurlLibrary* (*load)()) : load_(load) {}

  Result PutFile(const FtpUploadRequest& request) override {
    const CurlLibrary* lib = load_();
    if (!lib) return inet::kInternalError;

    CURL* curl = lib->easyInit();
    if (!curl) return inet::kInternalError;
    std::string url;
    if (!BuildUrl(*lib, curl, request, &url)) {
      lib->easyCleanup(curl);
      return err::kNotEnoughMemory;
    }
    Setup(*lib, curl, request, url);
    const bool passiveFirst = request.mode == FtpMode::kPassiveOnly;
    CURLcode code = CURLE_OK;
    Result r = Store(*lib, curl, request, passiveFirst, &code);
    // The handle keeps the logged-in control connection, so the passive
    // try goes over it without a second login.
    if (request.mode == FtpMode::kActiveThenPassive && ActiveRefused(code))
      r = Store(*lib, curl, request, true, &code);
    lib->easyCleanup(curl);
    return r;
  }

 private:
  // PORT refused, or the server could not connect back (425 after STOR):
  // the control connection is sound and a passive store may get through.
  static bool ActiveRefused(CURLcode code) {
    return code == CURLE_FTP_PORT_FAILED || code == CURLE_FTP_ACCEPT_FAILED;
  }

  static void Setup(const CurlLibrary& lib, CURL* curl,
                    const FtpUploadRequest& request, const std::string& url) {
    lib.easySetopt(curl, CURLOPT_URL, url.c_str());
    lib.easySetopt(curl, CURLOPT_USERNAME, request.user.c_str());
    lib.easySetopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The unit sits on the local network; an FTP proxy from the environment
    // would only break active mode.
    lib.easySetopt(curl, CURLOPT_PROXY, "");
    lib.easySetopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
    lib.easySetopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
    lib.easySetopt(curl, CURLOPT_FTP_FILEMETHOD,
                   static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    lib.easySetopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS,
                   static_cast<long>(CURLFTP_CREATE_DIR_NONE));
    lib.easySetopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    lib.easySetopt(curl, CURLOPT_UPLOAD, 1L);
    lib.easySetopt(curl, CURLOPT_READFUNCTION, ReadSource);
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request.connectTimeoutMs));
    lib.easySetopt(curl, CURLOPT_ACCEPTTIMEOUT_MS,
                   static_cast<long>(request.connectTimeoutMs));
    const long replySeconds = SecondsRoundedUp(request.replyTimeoutMs);
    lib.easySetopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, replySeconds);
    // A data connection that stalls this long counts as a timeout.
    lib.easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.easySetopt(curl, CURLOPT_LOW_SPEED_TIME,
                   SecondsRoundedUp(request.dataTimeoutMs));
  }

  // One store from the start of the local file, reopened for each try.
  static Result Store(const CurlLibrary& lib, CURL* curl,
                      const FtpUploadRequest& request, bool passive,
                      CURLcode* code) {
    *code = CURLE_OK;
    Source source;
    Result r = source.file.Open(request.localPath.c_str());
    if (r != 0) return r;
    uint64_t size = 0;
    r = source.file.Size(&size);
    if (r != 0) return r;
    // A null port is passive mode; "-" a plain PORT from the control
    // connection's own address.
    lib.easySetopt(curl, CURLOPT_FTPPORT,
                   passive ? static_cast<const char*>(nullptr) : "-");
    lib.easySetopt(curl, CURLOPT_INFILESIZE_LARGE,
                   static_cast<curl_off_t>(size));
    lib.easySetopt(curl, CURLOPT_READDATA, &source);
    *code = lib.easyPerform(curl);
    lib.easySetopt(curl, CURLOPT_READDATA, static_cast<void*>(nullptr));
    if (*code == CURLE_ABORTED_BY_CALLBACK && source.error != 0)
      return source.error;
    return FromCurl(*code);
  }

  const CurlLibrary* (*load_)();
};

}  // namespace

FtpUploader& SystemFtpUploader() {
  static CurlFtpUploader uploader(SystemCurl);
  return uploader;
}

std::unique_ptr<FtpUploader> CurlFtpUploaderWith(const CurlLibrary* (*load)()) {
  return std::make_unique<CurlFtpUploader>(load);
}

}  // namespace rv4410::platform
