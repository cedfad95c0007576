// The platform FTP client's data connection against pyftpdlib refusing
// active or passive mode, as servers behind firewalls do: which commands
// the server saw, over how many control connections, and what was stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/ftp_server.h"
#include "common/temp_folder.h"
#include "platform/ftp_upload.h"

namespace rv4410 {
namespace {

using testing::FtpServer;
using testing::ReadAll;
using testing::TempFolder;

// The log's control connections and data-connection commands, in order.
std::string DataCommands(const std::string& log) {
  static const std::set<std::string> kept = {"CONNECT", "PORT", "EPRT",
                                             "EPSV",    "PASV", "STOR"};
  std::istringstream lines(log);
  std::string line, seen;
  while (std::getline(lines, line))
    if (kept.count(line)) seen += (seen.empty() ? "" : " ") + line;
  return seen;
}

struct ModeCase {
  const char* name;
  std::vector<std::string> refused;  // verbs the server answers with 502
  FtpMode mode;
  Result result;
  const char* commands;
};

TEST(FtpDataConnection, ARefusedPortGoesPassiveOnTheSameConnection) {
  const std::vector<std::string> active = {"PORT", "EPRT"};
  const std::vector<std::string> passive = {"PASV", "EPSV"};
  const ModeCase cases[] = {
      {"active taken", {}, FtpMode::kActiveThenPassive, 0, "CONNECT PORT STOR"},
      {"PORT refused", active, FtpMode::kActiveThenPassive, 0,
       "CONNECT PORT EPSV STOR"},
      {"PORT and EPSV refused",
       {"PORT", "EPRT", "EPSV"},
       FtpMode::kActiveThenPassive,
       0,
       "CONNECT PORT EPSV PASV STOR"},
      {"passive refused, active taken", passive, FtpMode::kActiveThenPassive, 0,
       "CONNECT PORT STOR"},
      {"active only, PORT refused", active, FtpMode::kActiveOnly,
       platform::inet::kExtendedError, "CONNECT PORT"},
      {"passive only", {}, FtpMode::kPassiveOnly, 0, "CONNECT EPSV STOR"},
      {"passive only, passive refused", passive, FtpMode::kPassiveOnly,
       platform::inet::kExtendedError, "CONNECT EPSV PASV"},
      {"both refused",
       {"PORT", "EPRT", "PASV", "EPSV"},
       FtpMode::kActiveThenPassive,
       platform::inet::kExtendedError,
       "CONNECT PORT EPSV PASV"},
  };
  for (const ModeCase& c : cases) {
    TempFolder folder("ftpmode");
    const std::string root = folder.path() + "/root";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/ramdisk").c_str(), 0755);
    ::mkdir((root + "/ramdisk/tmp").c_str(), 0755);
    const std::string image = std::string("\r\n\0\xff image", 10);
    const std::string local = folder.Write("image.bin", image);
    const std::string log = folder.path() + "/commands.log";
    std::vector<std::string> options = {"--command-log", log};
    for (const std::string& verb : c.refused) {
      options.push_back("--refuse");
      options.push_back(verb);
    }
    FtpServer server(root, "root", "mapleton", "/root", options);
    ASSERT_NE(server.port(), 0) << "pyftpdlib did not start";

    platform::FtpUploadRequest request;
    request.host = "127.0.0.1";
    request.port = server.port();
    request.user = "root";
    request.password = "mapleton";
    request.directory = "/ramdisk/tmp";
    request.remoteName = "system.bin";
    request.localPath = local;
    request.mode = c.mode;
    EXPECT_EQ(platform::SystemFtpUploader().PutFile(request), c.result)
        << c.name;
    EXPECT_EQ(DataCommands(ReadAll(log)), c.commands) << c.name;
    const std::string stored = root + "/ramdisk/tmp/system.bin";
    if (c.result == 0) EXPECT_EQ(ReadAll(stored), image) << c.name;
  }
}

}  // namespace
}  // namespace rv4410
