// The boundary: no exception crosses it, and a connection serves one call at
// a time.
#pragma once

#include <cstdint>
#include <new>

#include "connection/odu.h"
#include "interface/handle_table.h"

namespace rv4410 {

// The number the host receives.
template <class Body>
uint32_t Guarded(Body body) noexcept {
  try {
    return Result(body()).code();
  } catch (const std::bad_alloc&) {
    return err::kNotEnoughMemory.code();
  } catch (...) {
    return err::kInvalidFunction.code();
  }
}

// Marks the connection busy for the length of one export.
class BusyScope {
 public:
  explicit BusyScope(COdu& connection) : connection_(connection) {
    connection_.busy = true;
  }
  ~BusyScope() { connection_.busy = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  COdu& connection_;
};

// Runs op on the handle's connection: 6 for no connection, 170 when the
// connection is already inside a call.
template <class Op>
uint32_t WithConnection(int32_t handle, Op op) noexcept {
  return Guarded([&]() -> Result {
    COdu* connection = Handles().Lookup(handle);
    if (!connection) return err::kInvalidHandle;
    if (connection->busy) return err::kBusy;
    BusyScope scope(*connection);
    return op(*connection);
  });
}

}  // namespace rv4410
