// The simulated unit's Telnet decoder takes any client byte stream: no more
// data bytes come out than went in, and a command's transcript stays within
// its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/telnet_rx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  odusim::TelnetRx rx;
  size_t dataBytes = 0;
  for (size_t i = 0; i < size; ++i) {
    const odusim::TelnetEvent event = rx.Feed(data[i]);
    if (event.raw.size() > odusim::TelnetRx::kMaxRaw) std::abort();
    if (event.kind == odusim::TelnetEvent::Kind::kData) {
      if (!event.raw.empty()) std::abort();
      ++dataBytes;
    }
  }
  if (dataBytes > size) std::abort();
  return 0;
}
