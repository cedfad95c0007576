// Where the collector's database and the dashboard's token are kept by
// default: named in the help, so known without loading the fleet module.
#pragma once

#include <string>

namespace odu {

// sqlite:$XDG_DATA_HOME/odu/collect.sqlite, else under ~/.local/share.
std::string DefaultDatabaseUrl();

// $XDG_CONFIG_HOME/odu/serve.token, else ~/.config/odu/serve.token.
std::string DefaultTokenPath();

}  // namespace odu
