// `odu serve`: a read-only web dashboard over the collector's database.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

namespace odu::serve {

void AddServeCommand(CLI::App& app, std::function<void()>& action);

}  // namespace odu::serve
