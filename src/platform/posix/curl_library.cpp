/*
 * Binds libcurl at run time: the candidate names are tried in order, and the first library that
 * has every needed function and initialises is kept. The system's copy is searched for once per
 * process under a once flag, so a failed search is remembered too and later callers get the same
 * null.
 */
#include "platform/posix/curl_library.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace rv4410::platform {

namespace {

template <class Function>
bool Find(void* handle, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(::dlsym(handle, name));
  return *function != nullptr;
}

}  // namespace

const CurlLibrary* LoadCurl(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // RTLD_NOW makes unresolved symbols fail here, where the next name can still be tried, and not
    // at a later call.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    auto curl = std::make_unique<CurlLibrary>();
    // The chain stops at the first missing function, so globalInit is called only when all
    // pointers are filled.
    if (Find(handle, "curl_global_init", &curl->globalInit) &&
        Find(handle, "curl_easy_init", &curl->easyInit) &&
        Find(handle, "curl_easy_setopt", &curl->easySetopt) &&
        Find(handle, "curl_easy_perform", &curl->easyPerform) &&
        Find(handle, "curl_easy_cleanup", &curl->easyCleanup) &&
        Find(handle, "curl_easy_escape", &curl->easyEscape) &&
        Find(handle, "curl_free", &curl->free) &&
        curl->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK)
      return curl.release();  // kept with the library, for the process
    ::dlclose(handle);
  }
  return nullptr;
}

const CurlLibrary* SystemCurl() {
  static std::once_flag once;
  static const CurlLibrary* curl = nullptr;
  // The OpenSSL and the GnuTLS builds share the easy interface.
  std::call_once(once, [] {
    curl = LoadCurl({"libcurl.so.4", "libcurl-gnutls.so.4"});
  });
  return curl;
}

}  // namespace rv4410::platform
