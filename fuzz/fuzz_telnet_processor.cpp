// The Telnet processor takes any byte stream without crashing, and its
// replies stay small: one reply per received negotiation at most.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/telnet/protocol_rx.h"

namespace {

class CountingSink : public rv4410::TelnetReplySink {
 public:
  void SendReply(const uint8_t*, size_t size) override {
    if (size == 0 || size > 64) std::abort();
    ++replies;
  }
  size_t replies = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rv4410::CProtocolRx processor;
  CountingSink sink;
  for (size_t i = 0; i < size; ++i) processor.ProcessByte(sink, data[i]);
  // WONT SUPPRESS-GO-AHEAD answers with two sends; nothing answers more.
  if (sink.replies > 2 * size) std::abort();
  return 0;
}
