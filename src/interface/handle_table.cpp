#include "interface/handle_table.h"

namespace rv4410 {

int32_t UnitHandleTable::LowestFree() const {
  for (int32_t i = 0; i < kSlots; ++i)
    if (!slots_[i]) return i + 1;
  return 0;
}

void UnitHandleTable::Put(int32_t handle, std::unique_ptr<COdu> connection) {
  slots_[handle - 1] = std::move(connection);
}

COdu* UnitHandleTable::Lookup(int32_t handle) const {
  if (handle < 1 || handle > kSlots) return nullptr;
  return slots_[handle - 1].get();
}

void UnitHandleTable::Release(int32_t handle) {
  if (handle < 1 || handle > kSlots) return;
  slots_[handle - 1].reset();
}

void UnitHandleTable::ReleaseAll() {
  for (int32_t h = 1; h <= kSlots; ++h) Release(h);
}

}  // namespace rv4410
