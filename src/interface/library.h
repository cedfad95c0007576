// The library's process-wide state in one object: the services its exports
// make connections with, what every trace shares, and the handle table.
#pragma once

#include "console/trace.h"
#include "interface/handle_table.h"
#include "platform/services.h"

namespace rv4410 {

class Library {
 public:
  static Library& Instance();

  // What the exports' connections and pure computations use; a test that
  // runs the exports over fakes points these at them for its length.
  platform::Services& services() { return services_; }
  TraceFiles& traces() { return traces_; }
  UnitHandleTable& handles() { return handles_; }

 private:
  Library();

  // Destruction runs from the bottom up: the handle table goes first, so a
  // connection still open at unload ends while the trace's lock and the
  // services it closes through still exist.
  platform::Services services_;
  TraceFiles traces_;
  UnitHandleTable handles_;
};

}  // namespace rv4410
