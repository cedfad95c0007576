// Opening, logging in to and closing the network connection.
#include <string>

#include "connection/line_text.h"
#include "connection/odu_net.h"

namespace rv4410 {

namespace {

constexpr char kUserName[] = "odu";
constexpr char kLoginPrompt[] = "molva login: ";
constexpr char kPasswordPrompt[] = "PASSWORD\t: ";
constexpr char kRefusal[] = "Incorrect Password. Please try again";
constexpr char kLogout[] = "LOGOUT";
// Lines read for the console prompt after the password's answer.
constexpr int kPromptLineBudget = 16;

}  // namespace

Result COduNet::Open(const char* target, const char* password) {
  if (!target || !password) return err::kInvalidParameter;
  std::string host;
  uint16_t port = 0;
  if (!SplitNetworkTarget(target, settings_.telnetPort, &host, &port))
    return err::kInvalidParameter;
  Result r = socket.Connect(host.c_str(), port, settings_.connectTimeoutMs);
  if (r != 0) return r;
  r = Login(password);
  if (r != 0) Close();
  return r;
}

Result COduNet::Login(const char* password) {
  std::string line;
  Result r = ReadLine(&line);  // the banner, whatever it holds
  if (r != 0) return r;
  if ((r = ReadLine(&line)) != 0) return r;
  if (!EqualsNoCase(line, kLoginPrompt)) return err::kServiceDisabled;
  if ((r = SendLine(kUserName)) != 0) return r;
  if ((r = ReadLine(&line)) != 0) return r;
  // Some consoles lose the prompt's first letter.
  if (!EqualsNoCase(line, kPasswordPrompt) &&
      !EqualsNoCase(line, kPasswordPrompt + 1))
    return err::kServiceDisabled;
  trace_.AddSecret(password);
  if ((r = SendLine(password)) != 0) return r;
  // The answer to the password is not compared with the prompt.
  if ((r = ReadLine(&line)) != 0) return r;
  if (EqualsNoCase(line, kRefusal)) return err::kInvalidPassword;
  for (int i = 0; i < kPromptLineBudget; ++i) {
    if ((r = ReadLine(&line)) != 0) return r;
    if (EqualsNoCase(line, kPrompt)) return 0;
  }
  return err::kServiceDisabled;
}

// The logout is a courtesy to the unit: whether it arrives or not, the
// connection ends here, so a unit that has already dropped it (after a
// reboot, say) does not make the close fail.
Result COduNet::Close() {
  SendLine(kLogout);
  socket.Close();
  return 0;
}

}  // namespace rv4410
