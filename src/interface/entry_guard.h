// The boundary: no exception crosses it, and a connection serves one call at
// a time.
#pragma once

#include <new>

#include "connection/odu.h"
#include "interface/handle_table.h"

namespace rv4410 {

template <class Body>
Result Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return err::kNotEnoughMemory;
  } catch (...) {
    return err::kInvalidFunction;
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
Result WithConnection(int32_t handle, Op op) noexcept {
  return Guarded([&]() -> Result {
    COdu* connection = Handles().Lookup(handle);
    if (!connection) return err::kInvalidHandle;
    if (connection->busy) return err::kBusy;
    BusyScope scope(*connection);
    return op(*connection);
  });
}

}  // namespace rv4410
