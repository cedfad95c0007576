#pragma once

#include <cstdint>
#include <memory>

#include "connection/odu.h"

namespace rv4410 {

// Null for a kind that is neither network (1) nor USB serial (2).
std::unique_ptr<COdu> CreateConnectionOfKind(int32_t kind);

}  // namespace rv4410
