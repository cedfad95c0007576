// The login dialogues: over Telnet the unit asks for the user and the
// password once; over the serial line it may be anywhere (logged in, a root
// shell, a prompt), so the dialogue answers whatever it shows.
#include <string>

#include "base/text.h"
#include "commands/commands.h"

namespace rv4410::commands {

namespace {

constexpr char kUserName[] = "odu";
constexpr char kLoginPrompt[] = "molva login: ";
constexpr char kPasswordPrompt[] = "PASSWORD\t: ";
constexpr char kRefusal[] = "Incorrect Password. Please try again";
// Lines read for the console prompt after the password's answer.
constexpr int kPromptLineBudget = 16;

constexpr int kLoginPromptWaitMs = 1000;
// A unit that chatters for ever cannot hold the host in the dialogue.
constexpr int kMaxLoginAnswers = 64;

// The dialogue's end on the clock: a unit that answers every line in time
// (a login prompt after each answer) would otherwise hold the open for as
// many lines as it likes.
class LoginBound {
 public:
  LoginBound(platform::Clock& clock, const Console& console)
      : clock_(clock),
        end_(clock.MonotonicMs() + static_cast<int64_t>(kLoginBoundFactor) *
                                       console.byteTimeoutMs()) {}
  // Whether a wait of ms from now still ends within the bound.
  bool Allows(int64_t ms) const { return clock_.MonotonicMs() + ms <= end_; }
  // A wait that every login takes does not count against the bound: a
  // short byte bound must not make a sound unit's login fail.
  void Exempt(int ms) { end_ += ms; }

 private:
  platform::Clock& clock_;
  int64_t end_;
};

enum class LoginStep {
  kLoggedInAlready,  // the prompt: log out, then start over
  kRootShell,
  kRefused,
  kLoginPrompt,
  kPasswordPrompt,
  kBanner,  // logged in
  kOther,
};

// The first row that matches the whole line; all but the prompt ignore case.
LoginStep ClassifyLoginLine(const std::string& line) {
  if (Console::IsPrompt(line.c_str())) return LoginStep::kLoggedInAlready;
  if (line == "# ") return LoginStep::kRootShell;
  if (EqualsNoCase(line, kRefusal)) return LoginStep::kRefused;
  for (const char* login :
       {"molva login: ", "Welcome to MOLVA", "lva login: ", "lcome to MOLVA"})
    if (EqualsNoCase(line, login)) return LoginStep::kLoginPrompt;
  if (EqualsNoCase(line, "PASSWORD\t: ") || EqualsNoCase(line, "ASSWORD\t: "))
    return LoginStep::kPasswordPrompt;
  if (EqualsNoCase(line, "Model\t\t: ")) return LoginStep::kBanner;
  return LoginStep::kOther;
}

}  // namespace

Result NetLogin(Console& console, platform::Clock& clock,
                const char* password) {
  const LoginBound bound(clock, console);
  std::string line;
  // A line that came too late ends the dialogue as one that never came.
  const auto read = [&]() -> Result {
    const Result r = console.ReadLine(&line);
    if (r != 0) return r;
    return bound.Allows(0) ? Result{0} : err::kServiceDisabled;
  };
  Result r = read();  // the banner, whatever it holds
  if (r != 0) return r;
  if ((r = read()) != 0) return r;
  if (!EqualsNoCase(line, kLoginPrompt)) return err::kServiceDisabled;
  if ((r = console.SendLine(kUserName)) != 0) return r;
  if ((r = read()) != 0) return r;
  // Some consoles lose the prompt's first letter.
  if (!EqualsNoCase(line, kPasswordPrompt) &&
      !EqualsNoCase(line, kPasswordPrompt + 1))
    return err::kServiceDisabled;
  if ((r = console.SendSecretLine(password)) != 0) return r;
  // The answer to the password is not compared with the prompt.
  if ((r = read()) != 0) return r;
  if (EqualsNoCase(line, kRefusal)) return err::kInvalidPassword;
  for (int i = 0; i < kPromptLineBudget; ++i) {
    if ((r = read()) != 0) return r;
    if (EqualsNoCase(line, kPrompt)) return 0;
  }
  return err::kServiceDisabled;
}

Result SerialLogin(Console& console, platform::Clock& clock,
                   const char* password) {
  LoginBound bound(clock, console);
  Result r = console.SendLine("");
  if (r != 0) return r;
  bool refusedOnce = false;
  bool pausedOnce = false;
  std::string line;
  for (int answered = 0;; ++answered) {
    // A failed read leaves an empty or partial line, which is answered like
    // any other; the answer's own SendLine then reports a dead line. A line
    // or reply past its cap ends the login: answering it would only read on.
    Result read = console.ReadLine(&line);
    if (read != err::kInvalidData && line.empty())
      read = console.ReadLine(&line);
    if (read == err::kInvalidData) return read;

    const LoginStep step = ClassifyLoginLine(line);
    if (step == LoginStep::kBanner) return 0;
    if (step == LoginStep::kRefused && refusedOnce)
      return err::kInvalidPassword;
    if (answered == kMaxLoginAnswers || !bound.Allows(0))
      return err::kServiceDisabled;

    const char* reply = "";
    switch (step) {
      case LoginStep::kLoggedInAlready:
        // Whether the logout went out shows in the next line's send.
        (void)console.SendLine("LOGOUT");
        break;
      case LoginStep::kRootShell:
        reply = "exit";
        break;
      case LoginStep::kRefused:
        refusedOnce = true;
        break;
      case LoginStep::kLoginPrompt:
        // Later pauses must leave the answer's own exchange its time.
        if (!pausedOnce)
          bound.Exempt(kLoginPromptWaitMs);
        else if (!bound.Allows(kLoginPromptWaitMs + console.byteTimeoutMs()))
          return err::kServiceDisabled;
        pausedOnce = true;
        clock.SleepMs(kLoginPromptWaitMs);
        reply = kUserName;
        break;
      case LoginStep::kPasswordPrompt:
        reply = password;
        break;
      default:
        break;
    }
    r = step == LoginStep::kPasswordPrompt ? console.SendSecretLine(reply)
                                           : console.SendLine(reply);
    if (r != 0) return r;
  }
}

}  // namespace rv4410::commands
