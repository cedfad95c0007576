#include "metrics.h"

#include <httplib.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "routes.h"
#include "units_config.h"

namespace odu::serve {

namespace metrics_page {

constexpr char kType[] = "text/plain; version=0.0.4; charset=utf-8";

// Read once, as serve reads the file for its live values: a unit added
// later shows after a restart, in both.
std::optional<std::vector<std::string>> FileUnits(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const UnitConfig& u : ReadUnitsConfig(path)) names.push_back(u.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace metrics_page

void InstallMetrics(httplib::Server& server, Reader& reader,
                    const RouteOptions& options) {
  const std::optional<std::vector<std::string>> named =
      metrics_page::FileUnits(options.unitsFile);
  server.Get("/metrics", [&reader, named](const httplib::Request&,
                                          httplib::Response& res) {
    try {
      const std::map<std::string, UnitFacts> facts = reader.Facts();
      std::vector<std::string> units;
      if (named) {
        units = *named;
      } else {
        for (const auto& [name, unit] : facts) units.push_back(name);
      }
      res.set_content(MetricsText(units, facts), metrics_page::kType);
    } catch (const std::exception& e) {
      // Prometheus marks the scrape failed and keeps the text.
      res.status = 500;
      res.set_content(std::string("odu serve: ") + e.what() + "\n",
                      "text/plain; charset=utf-8");
    }
  });
}

}  // namespace odu::serve
