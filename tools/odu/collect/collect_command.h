// `odu collect`: the command line of the collector and of its export.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace odu::collect {

// Also the Windows build's summary, so that both tools' help reads alike.
inline constexpr char kCollectSummary[] =
    "the logs of the units of the units file into a database, only what is "
    "new since the last visit; or, with --export, records out of it";

// The connection options of the other commands do not apply: each unit's
// come from the units file.
void AddCollectCommand(CLI::App& app, std::function<void()>& action);

}  // namespace odu::collect
