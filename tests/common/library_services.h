// The services the library's exports make their connections with: a test
// that runs the exports over fakes puts them in for its own length.
#pragma once

#include "common/fake_services.h"
#include "common/unit_settings.h"
#include "interface/library.h"
#include "platform/services.h"

namespace rv4410::testing {

inline platform::Services& LibraryServices() {
  return Library::Instance().services();
}

// The simulated unit a fixture has running, as settings.
class CurrentUnitSettings final : public SettingSource {
 public:
  bool Lookup(const char* name, std::string* value) const override {
    return odusim::testing::CurrentUnit().Lookup(name, value);
  }
};

inline const SettingSource* CurrentUnitSource() {
  static const CurrentUnitSettings source;
  return &source;
}

// A full set of fakes that are the library's services while alive; what
// was there before comes back after. Settings the test does not make come
// from the simulated unit running, if any.
class LibraryFakes : public FakeServices {
 public:
  LibraryFakes() : saved_(LibraryServices()) {
    environment.under = CurrentUnitSource();
    LibraryServices() = services();
  }
  ~LibraryFakes() { LibraryServices() = saved_; }

 private:
  platform::Services saved_;
};

// Puts one fake in place of one of the library's services while alive.
template <class Service>
class ScopedLibraryService {
 public:
  ScopedLibraryService(Service* platform::Services::*member, Service* fake)
      : member_(member), saved_(LibraryServices().*member) {
    LibraryServices().*member_ = fake;
  }
  ~ScopedLibraryService() { LibraryServices().*member_ = saved_; }
  ScopedLibraryService(const ScopedLibraryService&) = delete;
  ScopedLibraryService& operator=(const ScopedLibraryService&) = delete;

 private:
  Service* platform::Services::*member_;
  Service* saved_;
};

// The library's clock while alive.
class ScopedLibraryClock : public ScopedLibraryService<platform::Clock> {
 public:
  explicit ScopedLibraryClock(platform::Clock* clock)
      : ScopedLibraryService(&platform::Services::clock, clock) {}
};

// Where the library reads its settings in a test: the environment of the
// fakes in place, else one of the process's own put in at first use, so
// that no test reads or writes the process environment.
inline FakeEnvironment& LibrarySettings() {
  if (auto* fake =
          dynamic_cast<FakeEnvironment*>(LibraryServices().environment))
    return *fake;
  static FakeEnvironment* const process = [] {
    auto* environment = new FakeEnvironment;
    environment->under = CurrentUnitSource();
    return environment;
  }();
  LibraryServices().environment = process;
  return *process;
}

// In place from the start in every test program, so that even a test that
// makes no setting reads none from the process environment.
inline const bool kLibrarySettingsInPlace = (LibrarySettings(), true);

}  // namespace rv4410::testing
