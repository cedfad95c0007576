// The Windows console: a prompt reads the console itself (CONIN$), as a
// prompt on /dev/tty does, whatever stdin is.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "terminal.h"

namespace odu {

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// The console's input mode while a prompt has echo off, for the handler
// that runs when Ctrl-C or Ctrl-Break ends the tool.
HANDLE promptInput = INVALID_HANDLE_VALUE;
DWORD promptSaved = 0;

BOOL WINAPI RestoreAndEnd(DWORD) {
  if (promptInput != INVALID_HANDLE_VALUE)
    SetConsoleMode(promptInput, promptSaved);
  return FALSE;  // the default handler ends the process
}

class EchoOffGuard {
 public:
  EchoOffGuard(HANDLE input, DWORD saved) {
    promptSaved = saved;
    promptInput = input;
    SetConsoleCtrlHandler(RestoreAndEnd, TRUE);
  }
  ~EchoOffGuard() {
    SetConsoleCtrlHandler(RestoreAndEnd, FALSE);
    promptInput = INVALID_HANDLE_VALUE;
  }
  EchoOffGuard(const EchoOffGuard&) = delete;
  EchoOffGuard& operator=(const EchoOffGuard&) = delete;
};

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h) : h_(h) {}
  ~OwnedHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

OwnedHandle OpenConsole(const char* name) {
  return OwnedHandle(CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
}

std::atomic<bool> interrupted{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted = true;
  return TRUE;
}

}  // namespace

bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }
bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool StdoutIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

int TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
  return 80;
}

std::optional<std::string> PromptSecret(const std::string& question) {
  OwnedHandle input = OpenConsole("CONIN$");
  OwnedHandle output = OpenConsole("CONOUT$");
  DWORD saved = 0;
  if (input.get() == INVALID_HANDLE_VALUE ||
      output.get() == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input.get(), &saved))
    return std::nullopt;
  std::string answer;
  bool ended = false;
  {
    EchoOffGuard guard(input.get(), saved);
    SetConsoleMode(input.get(), (saved & ~ENABLE_ECHO_INPUT) |
                                    ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    DWORD written = 0;
    WriteConsoleA(output.get(), question.data(),
                  static_cast<DWORD>(question.size()), &written, nullptr);
    for (;;) {
      char c = 0;
      DWORD n = 0;
      if (!ReadConsoleA(input.get(), &c, 1, &n, nullptr) || n == 0) {
        ended = answer.empty();
        break;
      }
      if (c == '\n') break;
      if (c == '\r') continue;  // the console ends a line with CR LF
      // Ctrl-Z at the start of a line ends the input, as on a terminal.
      if (c == '\x1a' && answer.empty()) {
        ended = true;
        break;
      }
      answer.push_back(c);
    }
    SetConsoleMode(input.get(), saved);
    WriteConsoleA(output.get(), "\r\n", 2, &written, nullptr);
  }
  if (ended) return std::nullopt;
  return answer;
}

void CatchInterrupt() { SetConsoleCtrlHandler(OnControl, TRUE); }

bool Interrupted() { return interrupted.load(); }

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace odu
