// The process-wide table that turns unit handles 1 to 256 into connections.
// Any thread may use it: each slot holds a shared connection, so a call that
// found one keeps it alive after a close frees the slot.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "connection/odu.h"

namespace rv4410 {

class UnitHandleTable {
 public:
  static constexpr int32_t kSlots = 256;

  // Unload: every connection still open is destroyed, without "LOGOUT".
  ~UnitHandleTable() { ReleaseAll(); }

  // The lowest empty slot's handle, or 0 when all are taken. Only a hint
  // when other threads open at the same time; Claim decides.
  int32_t LowestFree() const;
  // Puts the connection into the lowest empty slot in one step and gives
  // its handle, or 0 when all are taken.
  int32_t Claim(std::shared_ptr<COdu> connection);
  void Put(int32_t handle, std::shared_ptr<COdu> connection);
  std::shared_ptr<COdu> Find(int32_t handle) const;
  COdu* Lookup(int32_t handle) const { return Find(handle).get(); }
  void Release(int32_t handle);
  // Frees the slot only while it still holds this connection.
  void Release(int32_t handle, const COdu* connection);
  void ReleaseAll();

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<COdu> slots_[kSlots];
};

// The library's table (interface/library.h).
UnitHandleTable& Handles();

}  // namespace rv4410
