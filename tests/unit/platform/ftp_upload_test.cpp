// The platform FTP client against a real FTP server on loopback.
#include "platform/ftp_upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/ftp_server.h"
#include "common/loopback_peer.h"
#include "common/temp_folder.h"
#include "common/test_constants.h"
#include "platform/posix/curl_library.h"

namespace rv4410 {
namespace {

using test_constants::kFirmwarePassword;
using test_constants::kFirmwareUser;

using testing::FtpServer;
using testing::LoopbackPeer;
using testing::PortWithNoListener;
using testing::ReadAll;
using testing::TempFolder;

void WriteAll(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Line ends, NUL and high bytes: a text-mode transfer would change them.
std::string BinaryImage() {
  std::string bytes;
  for (uint32_t i = 0; i < 300000; ++i)
    bytes.push_back(static_cast<char>((i * 7919) >> 3 & 0xFF));
  return bytes + "\r\n\n\r\0\xff";
}

struct UploadCase {
  const char* name;
  bool makeFolder;       // ramdisk/tmp exists on the server
  const char* password;  // the client's
  bool serverListening;
  Result result;
};

TEST(FtpUpload, StoresTheImageInTheAbsoluteFolderOrSaysWhyNot) {
  const UploadCase cases[] = {
      {"stores byte for byte", true, kFirmwarePassword, true, 0},
      {"wrong password", true, "wrong", true, platform::inet::kLoginFailure},
      {"missing ramdisk/tmp", false, kFirmwarePassword, true,
       platform::inet::kExtendedError},
      {"no server listening", true, kFirmwarePassword, false,
       platform::inet::kCannotConnect},
  };
  for (const UploadCase& c : cases) {
    TempFolder folder("fwftp");
    const std::string root = folder.path() + "/root";
    ::mkdir(root.c_str(), 0755);
    if (c.makeFolder) {
      ::mkdir((root + "/ramdisk").c_str(), 0755);
      ::mkdir((root + "/ramdisk/tmp").c_str(), 0755);
    }
    const std::string image = folder.path() + "/image.bin";
    WriteAll(image, BinaryImage());
    // The account logs in to its home folder, as on the unit.
    FtpServer server(root, kFirmwareUser, kFirmwarePassword, "/root");
    ASSERT_NE(server.port(), 0) << "pyftpdlib did not start";

    platform::FtpUploadRequest request;
    request.host = "127.0.0.1";
    request.port = c.serverListening ? server.port() : PortWithNoListener();
    request.user = "root";
    request.password = c.password;
    request.directory = "/ramdisk/tmp";
    request.remoteName = "system.bin";
    request.localPath = image;
    EXPECT_EQ(platform::SystemFtpUploader().PutFile(request), c.result)
        << c.name;
    const std::string stored = root + "/ramdisk/tmp/system.bin";
    if (c.result == 0)
      EXPECT_TRUE(ReadAll(stored) == BinaryImage()) << c.name;
    else
      EXPECT_NE(::access(stored.c_str(), F_OK), 0) << c.name;
    EXPECT_NE(::access((root + "/root/ramdisk").c_str(), F_OK), 0) << c.name;
  }
}

TEST(FtpUpload, GivesUpOnAServerThatNeverAnswers) {
  TempFolder folder("fwftp");
  const std::string image = folder.path() + "/image.bin";
  WriteAll(image, "x");
  // Accepts the connection and never sends its greeting.
  LoopbackPeer silent({LoopbackPeer::Await("never sent")});
  platform::FtpUploadRequest request;
  request.host = "127.0.0.1";
  request.port = silent.port();
  request.user = "root";
  request.password = kFirmwarePassword;
  request.directory = "/ramdisk/tmp";
  request.remoteName = "system.bin";
  request.localPath = image;
  request.connectTimeoutMs = 200;
  request.replyTimeoutMs = 200;
  EXPECT_EQ(platform::SystemFtpUploader().PutFile(request),
            platform::inet::kTimeout);
}

TEST(FtpUpload, ReportsAMissingLocalFileBeforeConnecting) {
  platform::FtpUploadRequest request;
  request.host = "127.0.0.1";
  request.port = PortWithNoListener();
  request.localPath = ::testing::TempDir() + "no-such-image.bin";
  EXPECT_EQ(platform::SystemFtpUploader().PutFile(request), err::kFileNotFound);
}

// The library starts without libcurl; a system that lacks it fails each
// upload with a code of the FTP family, before any file is opened.
TEST(FtpUpload, FailsWithAnFtpCodeWhenLibcurlIsMissing) {
  EXPECT_EQ(platform::LoadCurl({"libcurl-not-installed.so.4"}), nullptr);
  const auto uploader = platform::CurlFtpUploaderWith(
      [] { return platform::LoadCurl({"libcurl-not-installed.so.4"}); });
  platform::FtpUploadRequest request;
  request.host = "127.0.0.1";
  request.port = PortWithNoListener();
  request.localPath = ::testing::TempDir() + "no-such-image.bin";
  EXPECT_EQ(uploader->PutFile(request), platform::inet::kInternalError);
}

}  // namespace
}  // namespace rv4410
