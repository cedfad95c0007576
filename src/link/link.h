// The link: how console lines reach a unit and its bytes come back. One
// implementation per connection kind (telnet/, serial/); the console above
// sees only this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace rv4410 {

// Where a link reports every byte it moves (the console's trace). active()
// is a plain flag: the read path tests it for every run.
class ByteTap {
 public:
  bool active() const { return active_; }
  virtual void Sent(const void* bytes, size_t size) = 0;
  virtual void Received(const void* bytes, size_t size) = 0;

 protected:
  ~ByteTap() = default;
  bool active_ = false;
};

// Received bytes that are not read yet, in the order they came.
struct ByteRun {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

class Link {
 public:
  virtual ~Link() = default;
  // One console line (already checked to be a single line) and the unit's
  // echo of it; each wait for the echo bounded by byteTimeoutMs. Bytes the
  // link holds unread are discarded first.
  virtual Result SendLine(const char* text, int byteTimeoutMs) = 0;
  // What the link holds unread, or, when it holds nothing, what arrives
  // first within timeoutMs: at least one byte. Peeking reads nothing; the
  // run stays valid until the next call on the link.
  virtual Result PeekRun(ByteRun* run, int timeoutMs) = 0;
  // Reads the first count bytes of the last run (count at most its size),
  // as count single-byte reads would: the tap and the Telnet processor see
  // them now. The rest stay unread.
  virtual void Consume(size_t count) = 0;
  // The unit's next byte within timeoutMs.
  Result ReadByte(uint8_t* byte, int timeoutMs) {
    ByteRun run;
    const Result r = PeekRun(&run, timeoutMs);
    if (r != 0) return r;
    *byte = run.data[0];
    Consume(1);
    return 0;
  }
  // The unit's network address, for a link that has one.
  virtual Result PeerAddress(std::string* address) = 0;
  // Ends the link without a word to the unit; a later SendLine fails.
  virtual void Close() = 0;
  // A host call starts: limits that span a call's lines start over.
  virtual void CallStarts() {}
  // While a long operation runs, the unit's silence is no sign of a slow
  // link: a link with a low-speed watch pauses it.
  virtual void LongOperation(bool running) { (void)running; }
};

}  // namespace rv4410
