// What a test hands a connection it builds itself: the library's services
// as they stand (the fakes a test put in included), with settings of its
// own over the library's, and the traces' shared lock.
#pragma once

#include <optional>
#include <string>

#include "base/settings.h"
#include "common/fake_services.h"
#include "common/library_services.h"
#include "console/trace.h"

namespace rv4410::testing {

// A setting where the library reads its settings, for the life of the
// object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    std::string old;
    if (LibrarySettings().Lookup(name, &old)) old_ = old;
    LibrarySettings().Set(name_, value);
  }
  ~ScopedEnv() {
    if (old_)
      LibrarySettings().Set(name_, *old_);
    else
      LibrarySettings().Unset(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

struct ConnectionParts {
  ConnectionParts() : services((LibrarySettings(), LibraryServices())) {
    own.environment.under = services.environment;
    services.environment = &own.environment;
  }
  ConnectionParts(const ConnectionParts&) = delete;
  ConnectionParts& operator=(const ConnectionParts&) = delete;

  // A setting as the environment variable of that name would give it.
  ConnectionParts& Set(const std::string& name, const std::string& value) {
    own.environment.Set(name, value);
    return *this;
  }
  Settings settings() const { return Settings::From(own.environment); }

  // Fakes of the connection's own, for what it does not take from the
  // library (its settings, a port a test makes).
  FakeServices own;
  platform::Services services;
  TraceFiles traces;
};

}  // namespace rv4410::testing
