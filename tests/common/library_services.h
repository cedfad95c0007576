// The services the library's exports make their connections with: a test
// that runs the exports over a fake puts it in for its own length.
#pragma once

#include "interface/library.h"
#include "platform/services.h"

namespace rv4410::testing {

inline platform::Services& LibraryServices() {
  return Library::Instance().services();
}

// Puts a fake in place of one of the library's services while alive.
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

}  // namespace rv4410::testing
