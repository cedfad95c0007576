// The unit's transcript (--trace) shows the dialogue but no password, in
// whichever direction and however it is cut: the serial echo goes out a
// character at a time, one transcript entry each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

using test_constants::kChangedPassword;
using test_constants::kChangedSerialPassword;
using test_constants::kFirmwarePassword;
using test_constants::kUnitPassword;

using testing::RawConsole;

TEST(UnitTranscript, ShowsTheDialogueButNoPassword) {
  const std::string path = ::testing::TempDir() + "odu_sim_trace_" +
                           std::to_string(::getpid()) + ".txt";
  std::filesystem::remove(path);
  {
    Options options;
    options.serial = true;
    options.tracePath = path;
    auto sim = testing::StartSim(options);
    ASSERT_NE(sim, nullptr);
    auto telnet = RawConsole::Tcp(sim->telnetPort());
    ASSERT_NE(telnet, nullptr);
    telnet->Login(kUnitPassword);
    // The console takes a tab after the name as it takes a blank.
    ASSERT_EQ(telnet->Command("PASSWORD\ttabbed-pw"), "ODU> ");
    ASSERT_EQ(telnet->Command("PASSWORD hunter22"), "ODU> ");
    telnet->Command("STATUS");
    telnet->Send("DLFIRM\n");
    telnet->ReadThrough("Password: ");
    telnet->Send(std::string(kFirmwarePassword) + "\n");
    telnet->ReadThrough("ODU> ");

    auto serial = RawConsole::Pty(sim->serialPath());
    ASSERT_NE(serial, nullptr);
    serial->Send("\n");
    serial->ReadThrough("molva login: ");
    serial->Send("odu\n");
    serial->ReadThrough("PASSWORD\t: ");
    serial->Send("hunter22\n");
    serial->ReadThrough("ODU> ");
    for (char c :
         std::string("PASSWORD s3rial-pw\n\vpassword\ttabbed-serial\n")) {
      serial->Send(std::string(1, c));
      serial->ReadCount(c == '\n' ? 2 : 1);
    }
    serial->ReadThrough("ODU> ");
    serial->Send("STATUS\n");
    serial->ReadThrough("ODU> ");
  }
  std::ifstream in(path);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::filesystem::remove(path);

  // Entries are "time connection direction bytes"; joined per connection
  // and direction they give the stream as it went.
  std::map<std::string, std::string> streams;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string time, connection, direction, bytes;
    fields >> time >> connection >> direction;
    std::getline(fields, bytes);
    streams[connection + " " + direction] +=
        bytes.substr(bytes.empty() ? 0 : 1);
  }
  EXPECT_NE(streams["telnet#1 send"].find("ODU> "), std::string::npos);
  EXPECT_NE(streams["serial line"].find("STATUS"), std::string::npos);
  EXPECT_NE(text.find("****"), std::string::npos);
  for (const char* secret :
       {kUnitPassword, kChangedPassword, kFirmwarePassword,
        kChangedSerialPassword, "tabbed-pw", "tabbed-serial"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    for (const auto& [name, stream] : streams)
      EXPECT_EQ(stream.find(secret), std::string::npos)
          << secret << " in " << name << ":\n"
          << stream;
  }
}

}  // namespace
}  // namespace odusim
