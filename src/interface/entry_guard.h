// The boundary: no exception crosses it, and a connection serves one call at
// a time.
#pragma once

#include <cstdint>
#include <memory>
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

// Marks the connection busy for the length of one export, unless another
// call holds the mark already: then entered() is false and nothing changes.
class BusyScope {
 public:
  explicit BusyScope(COdu& connection)
      : connection_(connection), entered_(!connection.busy.exchange(true)) {
    if (entered_) connection_.CallStarts();
  }
  ~BusyScope() {
    if (entered_ && !keep_) connection_.busy = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  bool entered() const { return entered_; }
  // The connection is closed: no later call may enter it.
  void KeepMarked() { keep_ = true; }

 private:
  COdu& connection_;
  const bool entered_;
  bool keep_ = false;
};

// Runs op on the handle's connection: 6 for no connection, 170 when the
// connection is already inside a call. The call holds its own reference, so
// a close on another thread cannot free the connection under it.
template <class Op>
uint32_t WithConnection(int32_t handle, Op op) noexcept {
  return Guarded([&]() -> Result {
    const std::shared_ptr<COdu> connection = Handles().Find(handle);
    if (!connection) return err::kInvalidHandle;
    BusyScope scope(*connection);
    if (!scope.entered()) return err::kBusy;
    return op(*connection);
  });
}

}  // namespace rv4410
