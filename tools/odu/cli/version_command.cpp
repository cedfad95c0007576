// `odu version`: the tool's and the library's version.
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_runs.h"
#include "command_support.h"

namespace odu {

void RunVersion(const GlobalOptions& g) {
  char text[256] = {};
  odu_GetDllVersion(text, sizeof text);
  if (g.json)
    PrintJson(g, {{"tool", ODU_TOOL_VERSION}, {"library", text}});
  else
    std::cout << "odu " << ODU_TOOL_VERSION << "\nlibrary: " << text << '\n';
}

}  // namespace odu
