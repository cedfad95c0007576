// A person at a Telnet client that no one here wrote: inetutils telnet in a
// detached tmux, typing into odu-sim with Backspace and Ctrl-U. What counts
// is what the terminal shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/sim_program.h"
#include "common/temp_folder.h"
#include "common/test_constants.h"

namespace odusim {
namespace {

constexpr char kTelnet[] = "/usr/bin/inetutils-telnet";
constexpr char kTmux[] = "/usr/bin/tmux";

// One tmux server of the test's own, on a socket in its folder; ended with
// the test, and the client in it with it.
class Tmux {
 public:
  explicit Tmux(const std::string& folder)
      : prefix_(std::string(kTmux) + " -f /dev/null -S '" + folder +
                "/tmux' ") {}
  ~Tmux() { Run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool Start(const std::string& command) {
    return Run("new-session -d -x 100 -y 30 '" + command + "'");
  }
  // tmux key names (Enter, BSpace, C-u) or literal text.
  bool Keys(const std::string& keys) { return Run("send-keys " + keys); }

  std::string Screen() {
    std::string out;
    FILE* pipe =
        ::popen((prefix_ + "capture-pane -p 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }

  // The screen once it shows `text`, or as it stands after 5 s.
  std::string WaitFor(const std::string& text) {
    std::string screen;
    for (int waited = 0; waited < 5000; waited += 20) {
      screen = Screen();
      if (screen.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return screen;
  }

 private:
  bool Run(const std::string& command) {
    return std::system((prefix_ + command + " >/dev/null 2>&1").c_str()) == 0;
  }

  std::string prefix_;
};

TEST(TelnetClient, APersonTypesWithRubOutsAndAHiddenPassword) {
  if (::access(kTelnet, X_OK) != 0 || ::access(kTmux, X_OK) != 0)
    GTEST_SKIP() << kTelnet << " or " << kTmux << " is missing";
  testing::SimProgram sim(
      {"--telnet", "127.0.0.1:0"},
      {{"ODU_SIM_PASSWORD", test_constants::kUnitPassword}});
  if (!sim.program()) GTEST_SKIP() << "ODU_SIM names no odu-sim";
  ASSERT_NE(sim.port(), 0) << sim.printed();
  rv4410::testing::TempFolder folder("sim-telnet");
  ASSERT_FALSE(folder.path().empty());
  Tmux tmux(folder.path());
  ASSERT_TRUE(tmux.Start(std::string(kTelnet) + " 127.0.0.1 " +
                         std::to_string(sim.port())));

  // The screen has no trailing blanks: a prompt shows without its own.
  ASSERT_NE(tmux.WaitFor("molva login:").find("molva login:"),
            std::string::npos);
  tmux.Keys("odu Enter");
  ASSERT_NE(tmux.WaitFor("PASSWORD").find("PASSWORD"), std::string::npos);
  tmux.Keys(std::string(test_constants::kUnitPassword) + " Enter");
  ASSERT_NE(tmux.WaitFor("ODU>").find("ODU>"), std::string::npos);
  tmux.Keys("'APM 1x' BSpace 5 Enter");
  tmux.Keys("junk C-u 'APM 16' Enter");
  const std::string screen = tmux.WaitFor("16: 00000007");

  EXPECT_NE(screen.find("molva login: odu\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(test_constants::kUnitPassword), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("ODU> APM 15\n15: 00000005\n"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("ODU> APM 16\n16: 00000007\n"), std::string::npos)
      << screen;
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace odusim
