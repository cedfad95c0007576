// Sections: connect and close, receive, send.
#include "link/telnet/telnet_link.h"

#include <cstring>

#include "base/text.h"

namespace rv4410 {

TelnetLink::TelnetLink(const platform::Services& services, ByteTap& tap,
                       int sendTimeoutMs, LowSpeedLimit lowSpeed)
    : WatchedLink(services, lowSpeed),
      services_(services),
      tap_(tap),
      sendTimeoutMs_(sendTimeoutMs) {}

TelnetLink::~TelnetLink() = default;

// ---- connect and close ----------------------------------------------------

Result TelnetLink::Connect(const char* host, uint16_t port, int timeoutMs) {
  Close();
  answers_ = 0;
  answerFailure_ = 0;
  reset_ = false;
  lowSpeed_.Restart();
  return services_.tcp->Connect(host, port, timeoutMs, &stream_);
}

void TelnetLink::Close() {
  stream_.reset();
  begin_ = end_ = 0;
}

Result TelnetLink::PeerAddress(std::string* address) {
  if (!stream_) return err::kWsaNotConn;
  return stream_->PeerAddress(address);
}

// ---- receive --------------------------------------------------------------

Result TelnetLink::Fill(int timeoutMs, size_t* received) {
  *received = 0;
  if (!stream_) return err::kWsaNotConn;
  const Result r =
      Noted(stream_->Receive(buffer_, kReadAhead, timeoutMs, received));
  if (r != 0) return r;
  begin_ = 0;
  end_ = *received;
  return *received == 0 ? Result(0) : lowSpeed_.Received(*received);
}

Result TelnetLink::Receive(void* buffer, size_t size, int timeoutMs,
                           size_t* received) {
  *received = 0;
  if (size == 0) return 0;
  if (begin_ == end_) {
    size_t got = 0;
    const Result r = Fill(timeoutMs, &got);
    if (r != 0 || got == 0) return r;
  }
  size_t n = end_ - begin_;
  if (n > size) n = size;
  std::memcpy(buffer, buffer_ + begin_, n);
  begin_ += n;
  *received = n;
  return 0;
}

Result TelnetLink::Available(size_t* count) {
  size_t pending = 0;
  const Result r =
      stream_ ? stream_->Available(&pending) : Result(err::kWsaNotConn);
  *count = pending + (end_ - begin_);
  return r;
}

// A failed answer to the unit's negotiation ends the call at the next read.
Result TelnetLink::PeekRun(ByteRun* run, int timeoutMs) {
  if (answerFailure_ != 0) return answerFailure_;
  if (begin_ == end_) {
    size_t got = 0;
    const Result r = Fill(timeoutMs, &got);
    if (r != 0) return r;
    // A reset that an earlier send or drain was told of leaves the socket
    // looking closed: it is still a reset.
    if (got == 0) return reset_ ? err::kWsaConnReset : err::kGracefulDisconnect;
  }
  run->data = buffer_ + begin_;
  run->size = end_ - begin_;
  return 0;
}

// Bytes peeked but not consumed are seen by neither: the drain in SendLine
// may still discard them.
void TelnetLink::Consume(size_t count) {
  const uint8_t* bytes = buffer_ + begin_;
  begin_ += count;
  if (tap_.active()) tap_.Received(bytes, count);
  protocolRx_.ProcessRun(*this, bytes, count);
}

// ---- send -----------------------------------------------------------------

Result TelnetLink::Send(const void* data, size_t size) {
  if (!stream_) return err::kWsaNotConn;
  return Noted(stream_->Send(data, size, sendTimeoutMs_));
}

// An answer that cannot be sent within the bound ends the call at the read
// that prompted it (as 1460: the unit stopped reading), and the link stays
// failed. Past the cap a line's worth of negotiation goes unanswered.
void TelnetLink::SendReply(const uint8_t* bytes, size_t size) {
  if (answerFailure_ != 0 || answers_ >= kMaxAnswersPerLine) return;
  ++answers_;
  const Result r = Send(bytes, size);
  if (r != 0) answerFailure_ = r == err::kWsaTimedOut ? err::kTimeout : r;
}

Result TelnetLink::SendLine(const char* text, int byteTimeoutMs) {
  if (answerFailure_ != 0) return answerFailure_;
  const size_t length = std::strlen(text);
  if (length > kMaxLineText) return err::kInvalidParameter;
  if (std::memchr(text, telnet::kIac, length)) return err::kInvalidParameter;

  char buffer[kLineBufferSize];
  // Drain what the unit sent unasked; neither the line reader nor the Telnet
  // processor sees it. A unit that never stops sending ends the call.
  size_t drained = 0;
  for (;;) {
    size_t pending = 0;
    if (Available(&pending) != 0 || pending == 0) break;
    if (drained > kMaxReplyBytes) return err::kInvalidData;
    size_t got = 0;
    size_t want = pending < sizeof buffer ? pending : sizeof buffer;
    if (Receive(buffer, want, 0, &got) != 0 || got == 0) break;
    tap_.Received(buffer, got);
    drained += got;
  }
  answers_ = 0;

  std::memcpy(buffer, text, length);
  buffer[length] = '\n';
  const size_t n = length + 1;
  Result r = Send(buffer, n);
  if (r != 0) return r;
  tap_.Sent(buffer, n);

  // The echo: the unit answers LF with CR LF. A split echo is read on until
  // it is whole, so its rest cannot shift the pairing of the reply lines.
  size_t echoed = 0;
  while (echoed < n + 1) {
    size_t got = 0;
    r = Receive(buffer + echoed, n + 1 - echoed, byteTimeoutMs, &got);
    if (r != 0) return r;
    if (got == 0) return 0;  // peer closed; the next read reports it
    tap_.Received(buffer + echoed, got);
    echoed += got;
    if (buffer[echoed - 1] == '\n') break;
  }
  return 0;
}

}  // namespace rv4410
