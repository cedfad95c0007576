/*
 * Maps the host's handles, 1 to kSlots, to connections: handle h lives in slot h - 1, and 0 means
 * no slot was free. Each access to the slots takes the mutex. Ownership is shared, so a connection
 * that Find returned outlives its release from the table until that caller lets go.
 */
#include "interface/handle_table.h"

#include <utility>

namespace rv4410 {

namespace {

bool InRange(int32_t handle) {
  return handle >= 1 && handle <= UnitHandleTable::kSlots;
}

}  // namespace

int32_t UnitHandleTable::LowestFree() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int32_t i = 0; i < kSlots; ++i)
    if (!slots_[i]) return i + 1;
  return 0;
}

// Search and store happen under one lock, so two threads cannot get the same slot.
int32_t UnitHandleTable::Claim(std::shared_ptr<COdu> connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots_[i]) continue;
    slots_[i] = std::move(connection);
    return i + 1;
  }
  return 0;
}

void UnitHandleTable::Put(int32_t handle, std::shared_ptr<COdu> connection) {
  if (!InRange(handle)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  slots_[handle - 1] = std::move(connection);
}

std::shared_ptr<COdu> UnitHandleTable::Find(int32_t handle) const {
  if (!InRange(handle)) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  return slots_[handle - 1];
}

void UnitHandleTable::Release(int32_t handle) {
  if (!InRange(handle)) return;
  std::shared_ptr<COdu> released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released = std::move(slots_[handle - 1]);
  }
  // Destroyed outside the lock: a connection closes its port as it goes.
}

// Frees the slot only if it still holds this connection; one claimed there since is left alone.
void UnitHandleTable::Release(int32_t handle, const COdu* connection) {
  if (!InRange(handle)) return;
  std::shared_ptr<COdu> released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_[handle - 1].get() == connection)
      released = std::move(slots_[handle - 1]);
  }
}

// Release locks for itself, so the mutex must not be held around this loop.
void UnitHandleTable::ReleaseAll() {
  for (int32_t h = 1; h <= kSlots; ++h) Release(h);
}

}  // namespace rv4410
