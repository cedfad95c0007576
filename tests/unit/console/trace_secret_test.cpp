// The trace shows stars only where the library sent a secret: the lines
// its sender marked, never a line a unit's prompt made look like one.
// Logins over Telnet and the serial line against password prompts as ptys
// and Telnet servers alter them (tabs expanded, blanks added, CR NUL).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/library_services.h"
#include "common/loopback_peer.h"
#include "common/pty_unit.h"
#include "common/temp_folder.h"
#include "common/test_services.h"
#include "console/trace.h"
#include "interface/library.h"
#include "platform/clock.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

constexpr char kPassword[] = "pw-7Tq";
constexpr char kPrompt[] = "PASSWORD\t: ";

// What a pty whose output expands tabs (stty tab3) makes of text.
std::string ThroughTabExpandingPty(const std::string& text) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    return {};
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  ::tcgetattr(slave, &t);
  t.c_oflag |= OPOST | TAB3;
  t.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  ::tcsetattr(slave, TCSANOW, &t);
  std::string out;
  if (::write(slave, text.data(), text.size()) ==
      static_cast<ssize_t>(text.size())) {
    pollfd p{master, POLLIN, 0};
    while (out.size() < text.size() && ::poll(&p, 1, 5000) > 0) {
      char buffer[256];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(slave);
  ::close(master);
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The trace's lines to the unit, text only.
std::vector<std::string> SentLines(const std::string& trace) {
  std::vector<std::string> sent;
  for (const std::string& line : SplitLines(trace)) {
    const size_t marker = line.find("] ");
    if (marker == std::string::npos || line.compare(marker, 3, "] >") != 0)
      continue;
    sent.push_back(line.size() > marker + 4 ? line.substr(marker + 4) : "");
  }
  return sent;
}

// The lines the unit received as the trace must show them.
std::vector<std::string> AsTraced(const std::vector<std::string>& received) {
  std::vector<std::string> shown;
  for (const std::string& line : received)
    shown.push_back(line == kPassword ? "****" : line);
  return shown;
}

// Takes the library's line pauses, skips its second-long login waits.
class LoginClock : public platform::Clock {
 public:
  int64_t MonotonicMs() override {
    return platform::SystemClock().MonotonicMs() + skipped_;
  }
  void SleepMs(int ms) override {
    if (ms >= 1000)
      skipped_ += ms;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  int64_t UnixSeconds() override {
    return platform::SystemClock().UnixSeconds();
  }
  long TimeZoneOffsetSeconds() override { return 0; }

 private:
  std::atomic<int64_t> skipped_{0};
};

struct PromptCase {
  const char* name;
  std::string prompt;
  bool answered;  // the library took it for its password prompt
};

std::vector<PromptCase> PromptCases() {
  return {
      {"as the unit sends it", kPrompt, true},
      {"tab expanded by a pty", ThroughTabExpandingPty(kPrompt), false},
      {"blanks in front", std::string("  ") + kPrompt, false},
      {"behind CR NUL", std::string("\r\0", 2) + kPrompt, true},
  };
}

TEST(TraceSecrets, EveryLineSentShowsAsSentOrAsStarsWhenItWasThePassword) {
  ScopedEnv timeout("ODU_TIMEOUT_MS", "300");
  for (const PromptCase& c : PromptCases()) {
    if (!c.answered) {
      ASSERT_NE(c.prompt, kPrompt) << c.name;
    }
    TempFolder folder("odu_trace");
    const std::string trace = folder.path() + "/trace.txt";
    ScopedEnv tracing("ODU_TRACE", trace);

    // Telnet: the unit echoes the password and shows its prompt.
    using P = LoopbackPeer;
    LoopbackPeer peer({P::Send("RV4410 console\r\nmolva login: "),
                       P::Await("odu\n"), P::Send("odu\r\n" + c.prompt),
                       P::Await(std::string(kPassword) + "\n"),
                       P::Send(std::string(kPassword) + "\r\n\r\nODU> ")});
    int32_t handle = 0;
    const std::string target = "127.0.0.1:" + std::to_string(peer.port());
    const uint32_t opened =
        odu_Open(&handle, ODU_CONNECTION_NETWORK, target.c_str(), kPassword);
    EXPECT_EQ(opened, c.answered ? 0u : ODU_ERROR_SERVICE_DISABLED) << c.name;
    if (opened == 0) odu_Close(handle);
    const std::vector<std::string> telnetSent = SplitLines(peer.Received());

    // Serial: the dialogue answers whatever it does not know with an empty
    // line, and the banner ends it.
    LoginClock clock;
    ScopedLibraryClock useClock(&clock);
    PtyUnit unit({"molva login: ", c.prompt, "Model\t\t: RV44-10\r\n"});
    ScopedEnv port("ODU_SERIAL_PORT", unit.path());
    EXPECT_EQ(odu_Open(&handle, ODU_CONNECTION_USB, nullptr, kPassword), 0u)
        << c.name;
    odu_Close(handle);
    const std::vector<std::string> serialSent = unit.Lines();
    EXPECT_EQ(serialSent.size() > 2 && serialSent[2] == kPassword, c.answered)
        << c.name;

    std::vector<std::string> expected = AsTraced(telnetSent);
    const std::vector<std::string> serial = AsTraced(serialSent);
    expected.insert(expected.end(), serial.begin(), serial.end());
    EXPECT_EQ(SentLines(ReadAll(trace)), expected) << c.name;
    EXPECT_EQ(ReadAll(trace).find(kPassword), std::string::npos) << c.name;
  }
}

// A marked line starts clean and ends with its send, even a failed one:
// the next line is never taken for it.
TEST(TraceSecrets, AMarkCoversTheOneLineItsSenderSent) {
  TempFolder folder("odu_trace");
  const std::string path = folder.path() + "/trace.txt";
  {
    ConsoleTrace trace(Library::Instance().traces());
    trace.Start(platform::SystemFiles(), path);
    trace.Sent("STAT", 4);  // a send that broke off
    trace.BeginSecretLine(9);
    trace.Sent("PASSWORD n3w", 12);  // its line end never went out
    trace.EndSecretLine();
    trace.Sent("LOGOUT\n", 7);
    trace.BeginSecretLine(0);
    trace.Sent("n3w\r\n", 5);
    trace.EndSecretLine();
  }
  const std::vector<std::string> expected = {"STAT", "PASSWORD ****", "LOGOUT",
                                             "****"};
  EXPECT_EQ(SentLines(ReadAll(path)), expected);
}

}  // namespace
}  // namespace rv4410::testing
