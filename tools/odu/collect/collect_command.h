// `odu collect`: the command line of the collector and of its export.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace odu::collect {

// The connection options of the other commands do not apply: each unit's
// come from the units file.
void AddCollectCommand(CLI::App& app, std::function<void()>& action);

}  // namespace odu::collect
