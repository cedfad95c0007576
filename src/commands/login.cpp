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

Result NetLogin(Console& console, const char* password) {
  std::string line;
  Result r = console.ReadLine(&line);  // the banner, whatever it holds
  if (r != 0) return r;
  if ((r = console.ReadLine(&line)) != 0) return r;
  if (!EqualsNoCase(line, kLoginPrompt)) return err::kServiceDisabled;
  if ((r = console.SendLine(kUserName)) != 0) return r;
  if ((r = console.ReadLine(&line)) != 0) return r;
  // Some consoles lose the prompt's first letter.
  if (!EqualsNoCase(line, kPasswordPrompt) &&
      !EqualsNoCase(line, kPasswordPrompt + 1))
    return err::kServiceDisabled;
  if ((r = console.SendSecretLine(password)) != 0) return r;
  // The answer to the password is not compared with the prompt.
  if ((r = console.ReadLine(&line)) != 0) return r;
  if (EqualsNoCase(line, kRefusal)) return err::kInvalidPassword;
  for (int i = 0; i < kPromptLineBudget; ++i) {
    if ((r = console.ReadLine(&line)) != 0) return r;
    if (EqualsNoCase(line, kPrompt)) return 0;
  }
  return err::kServiceDisabled;
}

Result SerialLogin(Console& console, platform::Clock& clock,
                   const char* password) {
  Result r = console.SendLine("");
  if (r != 0) return r;
  bool refusedOnce = false;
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
    if (answered == kMaxLoginAnswers) return err::kServiceDisabled;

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
