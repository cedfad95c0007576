// Help text without the parser's type noise, and a suggestion for a
// mistyped command.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace odu {

// Options show a placeholder (FILE, MS, SECONDS, N, ...) and their default;
// no types, ranges or option relations.
std::shared_ptr<CLI::Formatter> MakeHelpFormatter();

// The command of `app` nearest to `typed`, when one is near enough to be
// what was meant; "" otherwise.
std::string SuggestCommand(const CLI::App& app, const std::string& typed);

}  // namespace odu
