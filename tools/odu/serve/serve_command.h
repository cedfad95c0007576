// `odu serve`: a read-only web dashboard over the collector's database.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace odu::serve {

// Also the Windows build's summary, so that both tools' help reads alike.
inline constexpr char kServeSummary[] =
    "a web dashboard of the fleet over the collector's database: the units "
    "at a glance, each unit's channels as curves; it only reads";

void AddServeCommand(CLI::App& app, std::function<void()>& action);

}  // namespace odu::serve
