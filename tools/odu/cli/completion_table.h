// A hidden flag that prints the tool's command tree for the shell
// completion that the build generates from it.
#pragma once

#include <CLI/CLI.hpp>

namespace odu {

inline constexpr char kCompletionTableFlag[] = "--completion-table";

// Adds --completion-table to `app`. It runs when parsed (the tree is whole
// by then), prints one line per command, option and positional, and ends
// the run with status 0.
void AddCompletionTableFlag(CLI::App& app);

}  // namespace odu
