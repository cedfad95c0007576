// The unit's serial console on its pty, as raw bytes: the library writes a
// line's characters, reads back exactly as many, then the line feed and two
// bytes, so the echo must come a character at a time and LF as CR LF.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/raw_console.h"
#include "common/sim_fixture.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

using test_constants::kUnitPassword;

using testing::RawConsole;

struct Step {
  std::string send;
  std::string expect;  // all of it, or the start of it with `prefix`
  bool prefix = false;
};

// Each character alone, answered by its echo alone.
void Type(std::vector<Step>* steps, const std::string& text) {
  for (char c : text) steps->push_back({std::string(1, c), std::string(1, c)});
}

void Play(RawConsole& c, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    ASSERT_TRUE(c.Send(step.send));
    const std::string got =
        step.prefix ? c.ReadThrough("ODU> ") : c.ReadCount(step.expect.size());
    if (step.prefix)
      EXPECT_EQ(got.substr(0, step.expect.size()), step.expect)
          << "after sending " << step.send << ", got\n"
          << got;
    else
      EXPECT_EQ(got, step.expect) << "after sending " << step.send;
  }
}

class SerialConsole : public testing::SimTest {
 protected:
  void Configure(Options& o) override { o.serial = true; }
  std::unique_ptr<RawConsole> Open() {
    return RawConsole::Pty(sim().serialPath());
  }
};

TEST_F(SerialConsole, LoginEchoAndLogoutTranscript) {
  auto c = Open();
  ASSERT_NE(c, nullptr);
  std::vector<Step> steps = {{"\n", "\r\nmolva login: "}};
  Type(&steps, "odu");
  steps.push_back({"\n", "\r\nPASSWORD\t: "});
  Type(&steps, kUnitPassword);
  steps.push_back({"\n", "\r\nModel\t\t: RV44-10\r\n", true});
  // Already logged in: an empty line shows the prompt again.
  steps.push_back({"\n", "\r\nODU> "});
  Type(&steps, "APM 15");
  steps.push_back({"\n", "\r\n15: 00000005\r\nODU> "});
  steps.push_back({"STATUS\n", "STATUS\r\nModel\t\t: RV44-10\r\n", true});
  steps.push_back({"LOGOUT\n", "LOGOUT\r\nmolva login: "});
  Play(*c, steps);
}

TEST_F(SerialConsole, WrongPasswordThenAnEmptyLineBringsTheLoginBack) {
  auto c = Open();
  ASSERT_NE(c, nullptr);
  Play(*c, {{"\n", "\r\nmolva login: "},
            {"odu\n", "odu\r\nPASSWORD\t: "},
            {"wrong\n", "wrong\r\nIncorrect Password. Please try again\r\n"},
            {"\n", "\r\nmolva login: "},
            {"odu\n", "odu\r\nPASSWORD\t: "},
            {"secret\n", "secret\r\nModel\t\t: ", true}});
}

// The serial and Telnet consoles are two doors to the one unit.
TEST_F(SerialConsole, SharesTheUnitWithTheTelnetConsole) {
  auto serial = Open();
  ASSERT_NE(serial, nullptr);
  Play(*serial, {{"\n", "\r\nmolva login: "},
                 {"odu\n", "odu\r\nPASSWORD\t: "},
                 {"secret\n", "secret\r\nModel", true},
                 {"APM 300, cafe\n", "APM 300, cafe\r\nODU> "}});
  auto telnet = RawConsole::Tcp(port());
  ASSERT_NE(telnet, nullptr);
  telnet->Login(kUnitPassword);
  EXPECT_EQ(telnet->Command("APM 300"), "300: 0000cafe\r\nODU> ");
}

class SerialShell : public SerialConsole {
 protected:
  void Configure(Options& o) override {
    o.serial = true;
    o.serialShell = true;
    link_ = ::testing::TempDir() + "odu_sim_link_" + std::to_string(::getpid());
    o.serialLink = link_;
  }
  std::string link_;
};

// A unit left at its shell: the library answers "# " with "exit". The pty
// is reachable by the link given.
TEST_F(SerialShell, ExitLeavesTheShellForTheLogin) {
  auto c = RawConsole::Pty(link_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ReadCount(2), "# ");
  Play(*c, {{"ls\n", "ls\r\nsh: ls: not found\r\n# "},
            {"exit\n", "exit\r\nmolva login: "}});
  c.reset();
  sim_.reset();
  struct stat info;
  EXPECT_NE(::lstat(link_.c_str(), &info), 0) << "the link goes with the unit";
}

}  // namespace
}  // namespace odusim
