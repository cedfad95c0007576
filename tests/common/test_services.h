// What a test hands a connection it builds itself: the system's services
// except where the test puts a fake in, settings from a table of its own
// instead of the process environment, and the traces' shared lock.
#pragma once

#include <map>
#include <string>

#include "base/settings.h"
#include "console/trace.h"
#include "interface/library.h"
#include "platform/services.h"

namespace rv4410::testing {

// A table of settings over another source, which answers what the table
// does not hold.
class TableEnvironment : public platform::Environment {
 public:
  bool Lookup(const char* name, std::string* value) const override {
    const auto found = values.find(name);
    if (found == values.end())
      return under != nullptr && under->Lookup(name, value);
    *value = found->second;
    return true;
  }
  std::map<std::string, std::string> values;
  const SettingSource* under = nullptr;
};

struct ConnectionParts {
  // The library's services as they stand (a fake clock put in for the test
  // included), with this table over the environment.
  ConnectionParts() : services(Library::Instance().services()) {
    environment.under = services.environment;
    services.environment = &environment;
  }
  ConnectionParts(const ConnectionParts&) = delete;
  ConnectionParts& operator=(const ConnectionParts&) = delete;

  // A setting as the environment variable of that name would give it.
  ConnectionParts& Set(const std::string& name, const std::string& value) {
    environment.values[name] = value;
    return *this;
  }
  Settings settings() const { return Settings::From(environment); }

  TableEnvironment environment;
  platform::Services services;
  TraceFiles traces;
};

}  // namespace rv4410::testing
