// The terminal: whether a stream is one, its width, reading a secret
// without echo, Ctrl-C.
#pragma once

#include <cstdint>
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

// Asks on the controlling terminal with echo off; nothing when there is no
// terminal or the user ends the input.
std::optional<std::string> PromptSecret(const std::string& question);

}  // namespace odu
