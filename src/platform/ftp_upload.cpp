/*
 * Hands out the uploader last set, or the system's while the pointer is null; nothing here owns
 * it.
 */
#include "platform/ftp_upload.h"

namespace rv4410::platform {

namespace {
FtpUploader* g_uploader = nullptr;
}

FtpUploader& CurrentFtpUploader() {
  return g_uploader ? *g_uploader : SystemFtpUploader();
}

void SetFtpUploaderForTesting(FtpUploader* uploader) { g_uploader = uploader; }

}  // namespace rv4410::platform
