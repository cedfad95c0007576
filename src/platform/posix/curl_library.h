// libcurl, loaded when the first FTP upload starts: only the firmware
// upload needs it, and every process that loads this library would
// otherwise pay for it at start.
#pragma once

#include <curl/curl.h>

#include <initializer_list>
#include <memory>

#include "platform/ftp_upload.h"

namespace rv4410::platform {

struct CurlLibrary {
  CURLcode (*globalInit)(long flags);
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easyPerform)(CURL* curl);
  void (*easyCleanup)(CURL* curl);
  char* (*easyEscape)(CURL* curl, const char* text, int length);
  void (*free)(void* pointer);
};

// The first of names that loads with every function above, initialised;
// null when none does. The library stays loaded for the process's life.
const CurlLibrary* LoadCurl(std::initializer_list<const char*> names);

// The system's libcurl, loaded once per process; null when it is missing.
const CurlLibrary* SystemCurl();

// The FTP uploader over the libcurl that load gives at each upload (the
// system's uploader uses SystemCurl).
std::unique_ptr<FtpUploader> CurlFtpUploaderWith(const CurlLibrary* (*load)());

}  // namespace rv4410::platform
