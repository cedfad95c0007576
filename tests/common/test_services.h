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

// The settings the library sees in this test process: a table over the
// process environment, put in as the library's environment at first use.
inline TableEnvironment& TestSettings() {
  static TableEnvironment* const table = [] {
    platform::Services& library = Library::Instance().services();
    auto* settings = new TableEnvironment;
    settings->under = library.environment;
    library.environment = settings;
    return settings;
  }();
  return *table;
}

// A setting, as the environment variable of that name would give it, for
// the life of the object; the process environment is left alone.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    auto& values = TestSettings().values;
    const auto found = values.find(name_);
    if (found != values.end()) {
      had_ = true;
      old_ = found->second;
    }
    values[name_] = value;
  }
  ~ScopedEnv() {
    auto& values = TestSettings().values;
    if (had_)
      values[name_] = old_;
    else
      values.erase(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

struct ConnectionParts {
  // The library's services as they stand (a fake clock put in for the test
  // included), with this table over the environment.
  ConnectionParts()
      : services((TestSettings(), Library::Instance().services())) {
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
