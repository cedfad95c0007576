#include "interface/connection_factory.h"

#include "connection/odu_net.h"
#include "connection/odu_usb.h"

namespace rv4410 {

std::unique_ptr<COdu> CreateConnectionOfKind(int32_t kind) {
  if (kind == 1) return std::make_unique<COduNet>();
  if (kind == 2) return std::make_unique<COduUsb>();
  return nullptr;
}

}  // namespace rv4410
