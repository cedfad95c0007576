#include "interface/connection_factory.h"

#include "connection/odu_net.h"
#include "connection/odu_usb.h"
#include "interface/library.h"

namespace rv4410 {

// The settings are read here, once per connection, and nowhere below.
std::unique_ptr<COdu> CreateConnectionOfKind(int32_t kind) {
  Library& library = Library::Instance();
  const platform::Services& services = library.services();
  if (kind != 1 && kind != 2) return nullptr;
  const Settings settings = Settings::From(*services.environment);
  if (kind == 1)
    return std::make_unique<COduNet>(settings, services, library.traces());
  return std::make_unique<COduUsb>(settings, services, library.traces());
}

}  // namespace rv4410
