#include "fleet_files.h"

#include <cstdlib>

namespace odu {

namespace {

std::string XdgFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + underHome;
}

}  // namespace

std::string DefaultDatabaseUrl() {
  return "sqlite:" + XdgFolder("XDG_DATA_HOME", "/.local/share") +
         "/odu/collect.sqlite";
}

std::string DefaultTokenPath() {
  return XdgFolder("XDG_CONFIG_HOME", "/.config") + "/odu/serve.token";
}

}  // namespace odu
