#include "link/serial/serial_link.h"

#include <cstring>
#include <utility>

namespace rv4410 {

namespace {

constexpr int kLineGapMs = 50;

}  // namespace

SerialLink::SerialLink(const platform::Services& services, ByteTap& tap,
                       LowSpeedLimit lowSpeed)
    : WatchedLink(services, lowSpeed), services_(services), tap_(tap) {}

SerialLink::~SerialLink() = default;

Result SerialLink::Open(const std::string& device, int readTimeoutMs) {
  Close();
  broken_ = 0;
  std::unique_ptr<platform::SerialPort> port;
  Result r = services_.serial->Open(device, readTimeoutMs, &port);
  if (r != 0) return r;
  port_ = std::move(port);
  port_->ResetDevice();
  lowSpeed_.Restart();
  return 0;
}

void SerialLink::Close() {
  port_.reset();
  begin_ = end_ = 0;
}

Result SerialLink::PeerAddress(std::string*) { return err::kInvalidFunction; }

// When partLineSent is set, r must not be zero, since a zero in broken_ means the link is usable.
Result SerialLink::FailLine(Result r, bool partLineSent) {
  if (partLineSent) broken_ = r;
  return r;
}

Result SerialLink::SendLine(const char* text, int byteTimeoutMs) {
  if (broken_ != 0) return broken_;
  if (!port_) return err::kInvalidHandle;

  services_.clock->SleepMs(kLineGapMs);
  // Bytes read ahead go the way of those the port still holds.
  begin_ = end_ = 0;
  port_->Purge();

  const size_t length = std::strlen(text);
  size_t moved = 0;
  Result r;
  if (length > 0) {
    r = port_->Write(text, length, &moved);
    if (moved > 0) tap_.Sent(text, moved);
    if (r != 0) return FailLine(r, moved > 0);
    // If 3 of 6 characters went out, 1460 is kept in broken_ and returned by later calls.
    if (moved < length) return FailLine(err::kTimeout, moved > 0);
    // The whole echo, or the unit would hand its rest to the next
    // ReadLine as if it were the reply.
    std::string echo(length, '\0');
    r = port_->Read(&echo[0], length, byteTimeoutMs, &moved);
    if (moved > 0) tap_.Received(echo.data(), moved);
    if (r == 0) r = lowSpeed_.Received(moved);
    if (r != 0) return FailLine(r, true);
    if (moved < length) return FailLine(err::kTimeout, true);
  }

  const char lineFeed = '\n';
  r = port_->Write(&lineFeed, 1, &moved);
  if (moved > 0) tap_.Sent(&lineFeed, 1);
  // After text, a line feed that did not go out leaves half a command; an empty line leaves
  // nothing behind, so the link stays usable.
  if (r != 0 || moved != 1) {
    return FailLine(r != 0 ? r : err::kTimeout, length > 0 && moved == 0);
  }
  // The unit answers the line feed with CR LF.
  char lineEnd[2];
  r = port_->Read(lineEnd, sizeof lineEnd, byteTimeoutMs, &moved);
  if (moved > 0) tap_.Received(lineEnd, moved);
  if (r == 0) r = lowSpeed_.Received(moved);
  // The line feed is out and the command complete, so a failure from here on does not break the
  // link.
  if (r != 0) return r;
  if (moved < sizeof lineEnd) return err::kTimeout;
  return 0;
}

Result SerialLink::PeekRun(ByteRun* run, int timeoutMs) {
  if (broken_ != 0) return broken_;
  if (!port_) return err::kInvalidHandle;
  if (begin_ == end_) {
    size_t got = 0;
    const Result r = port_->ReadSome(buffer_, sizeof buffer_, timeoutMs, &got);
    if (r != 0) return r;
    if (got == 0) return err::kTimeout;
    begin_ = 0;
    end_ = got;
    if (Result slow = lowSpeed_.Received(got); slow != 0) return slow;
  }
  run->data = buffer_ + begin_;
  run->size = end_ - begin_;
  return 0;
}

// The tap sees reply bytes here and not in PeekRun, so bytes peeked and then discarded by SendLine
// stay out of the trace.
void SerialLink::Consume(size_t count) {
  tap_.Received(buffer_ + begin_, count);
  begin_ += count;
}

}  // namespace rv4410
