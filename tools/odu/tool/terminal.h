// The terminal: whether a stream is one and how wide, reading a secret
// without echo, Ctrl-C, binary standard streams. The operating system's side
// lives in platform/posix and platform/win32.
#pragma once

#include <optional>
#include <string>

namespace odu {

bool StderrIsTerminal();
bool StdinIsTerminal();
bool StdoutIsTerminal();
// Columns of the terminal on stderr, read anew at each call so that a
// resized window is seen; 80 when it cannot be told.
int TerminalWidth();

// Ctrl-C from here on sets a flag instead of ending the process, so that a
// loop can end its session cleanly.
void CatchInterrupt();
bool Interrupted();

// Asks on the controlling terminal (the console) with echo off; nothing
// when there is no terminal or the user ends the input. An interrupt while
// it asks puts echo back before the tool ends.
std::optional<std::string> PromptSecret(const std::string& question);

// Standard input and output carry bytes as they are: the same CSV and JSON
// on every build, no line ends rewritten.
void UseBinaryStandardStreams();

}  // namespace odu
