// The fleet for Prometheus: `GET /metrics`, what the collector stored of
// each unit in the text exposition format (version 0.0.4).
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reader.h"

namespace httplib {
class Server;
}

namespace odu::serve {

struct RouteOptions;

struct MetricSample {
  std::vector<std::pair<std::string, std::string>> labels;  // name, value
  std::string value;  // as the format writes it: 1, 0.25, -3
};

struct MetricFamily {
  std::string name;
  std::string type;  // gauge or counter
  std::string help;
  std::vector<MetricSample> samples;
};

// HELP and TYPE once per family, then its samples; a family without
// samples is left out.
inline std::string MetricsText(const std::vector<MetricFamily>& families) {
  const auto escaped = [](const std::string& text, bool quotes) {
    std::string out;
    for (const char c : text) {
      if (c == '\\')
        out += "\\\\";
      else if (c == '\n')
        out += "\\n";
      else if (c == '"' && quotes)
        out += "\\\"";
      else
        out += c;
    }
    return out;
  };
  std::string text;
  for (const MetricFamily& f : families) {
    if (f.samples.empty()) continue;
    text += "# HELP " + f.name + " " + escaped(f.help, false) + "\n";
    text += "# TYPE " + f.name + " " + f.type + "\n";
    for (const MetricSample& s : f.samples) {
      text += f.name;
      for (size_t i = 0; i < s.labels.size(); ++i)
        text += (i ? "," : "{") + s.labels[i].first + "=\"" +
                escaped(s.labels[i].second, true) + "\"";
      text += s.labels.empty() ? " " : "} ";
      text += s.value + "\n";
    }
  }
  return text;
}

// One sample per unit of `units` in each family where the database has
// its value; a unit it has never seen is down with nothing stored. Inline,
// as the text above: both are tested apart from the server.
inline std::string MetricsText(const std::vector<std::string>& units,
                               const std::map<std::string, UnitFacts>& facts) {
  std::vector<MetricFamily> f = {
      {"odu_unit_up",
       "gauge",
       "1 when the collector's last visit to the unit succeeded, else 0.",
       {}},
      {"odu_unit_measuring",
       "gauge",
       "1 when the unit was measuring at the last status the collector "
       "stored, else 0.",
       {}},
      {"odu_last_record_timestamp_seconds",
       "gauge",
       "Time of the newest stored record, by the unit's clock, in seconds "
       "since 1970.",
       {}},
      {"odu_channel_value",
       "gauge",
       "The newest stored record's converted values; channel is the column "
       "of odu log --converted.",
       {}},
      {"odu_records_stored_total",
       "counter",
       "Records the collector stored from the unit.",
       {}},
      {"odu_visit_duration_seconds",
       "gauge",
       "Duration of the collector's last visit to the unit.",
       {}},
      {"odu_clock_drift_seconds",
       "gauge",
       "The unit's clock minus the host's at the last status stored.",
       {}},
  };
  const auto number = [](int64_t v) { return std::to_string(v); };
  for (const std::string& name : units) {
    static const UnitFacts never;
    const auto found = facts.find(name);
    const UnitFacts& u = found == facts.end() ? never : found->second;
    const std::vector<std::pair<std::string, std::string>> unit = {
        {"unit", name}};
    f[0].samples.push_back({unit, u.up.value_or(false) ? "1" : "0"});
    if (u.measuring) f[1].samples.push_back({unit, *u.measuring ? "1" : "0"});
    if (u.lastRecordTime)
      f[2].samples.push_back({unit, number(*u.lastRecordTime)});
    for (const auto& [channel, value] : u.values)
      f[3].samples.push_back({{{"unit", name}, {"channel", channel}}, value});
    f[4].samples.push_back({unit, number(u.recordsStored)});
    if (u.visitS) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", *u.visitS);  // stored in ms
      f[5].samples.push_back({unit, text});
    }
    if (u.clockOffsetS) f[6].samples.push_back({unit, number(*u.clockOffsetS)});
  }
  return MetricsText(f);
}

// Adds the route. The units are those of options.unitsFile when serve was
// given one, else those of the database.
void InstallMetrics(httplib::Server& server, Reader& reader,
                    const RouteOptions& options);

}  // namespace odu::serve
