// Whatever a client types, the simulated unit's console answers every line
// without crashing and every reply ends (a long reply comes in pieces that
// run out). The first byte picks the console kind and the faults; the rest
// is the received lines, one per LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/console.h"

namespace {

using odusim::Console;
using odusim::Reply;

// A LOG of the whole ring is 15000 lines; nothing honest sends more.
constexpr size_t kReplyLimit = 16u << 20;

const odusim::UnitState& FreshUnit() {
  static const odusim::UnitState unit =
      odusim::MakeFreshUnit(1, "secret", odusim::kLogRingSize);
  return unit;
}

void Drain(Reply reply) {
  size_t total = 0;
  for (odusim::Chunk& c : reply) {
    total += c.data.size();
    std::string piece;
    while (c.more && c.more(&piece)) {
      total += piece.size();
      if (total > kReplyLimit) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  odusim::Options options;
  options.serialShell = mode & 2;
  options.faults.garbage = (mode >> 2) & 1;
  options.faults.outOfOrderLog = (mode >> 3) & 1;
  options.faults.telnetStormMidReply = (mode >> 4) & 1;
  options.faults.cutMidReply = (mode >> 5) & 1;
  odusim::FaultBudget budget{options.faults.garbage,
                             options.faults.outOfOrderLog,
                             options.faults.telnetStormMidReply};
  // One unit for the run, brought back to the fresh state for each input:
  // assignment reuses the ring's storage, so an input costs no big
  // allocation.
  static odusim::SharedUnit unit;
  unit.state = FreshUnit();
  unit.factorySettings = unit.state.settings;
  unit.hostClock = [] { return int64_t{1709622489}; };
  unit.dirty = false;
  Console console(mode & 1 ? Console::Kind::kSerial : Console::Kind::kTelnet,
                  &unit, &options, &budget);
  Drain(console.Greeting());
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(at, end - at);
    console.SecretTyped(line);
    console.ExpectsSecret();
    console.TraceLine(line);
    Drain(console.OnLine(line));
    at = end + 1;
  }
  return 0;
}
