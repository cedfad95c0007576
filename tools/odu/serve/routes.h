// The dashboard's HTTP side: the page and its files, and the JSON API
// under /api/, only GET, every answer bounded.
#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>

#include "live.h"
#include "reader.h"

namespace odu::serve {

struct RouteOptions {
  std::optional<std::string> token;  // set: every request must carry it
  int64_t staleAfterS = 3600;
  std::function<int64_t()> now;  // host clock, s since 1970
  LiveSessions* live = nullptr;  // the units file's units; may be null
  std::string unitsFile;         // where they came from, for messages
};

void InstallRoutes(httplib::Server& server, Reader& reader,
                   const RouteOptions& options);

}  // namespace odu::serve
