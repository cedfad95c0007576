// The process-wide table that turns unit handles 1 to 256 into connections.
#pragma once

#include <cstdint>
#include <memory>

#include "connection/odu.h"

namespace rv4410 {

class UnitHandleTable {
 public:
  static constexpr int32_t kSlots = 256;

  // Unload: every connection still open is destroyed, without "LOGOUT".
  ~UnitHandleTable() { ReleaseAll(); }

  // The lowest empty slot's handle, or 0 when all are taken.
  int32_t LowestFree() const;
  void Put(int32_t handle, std::unique_ptr<COdu> connection);
  COdu* Lookup(int32_t handle) const;
  void Release(int32_t handle);
  void ReleaseAll();

 private:
  std::unique_ptr<COdu> slots_[kSlots];
};

// The library's table (interface/library.h).
UnitHandleTable& Handles();

}  // namespace rv4410
