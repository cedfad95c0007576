// Sections: connect and close, receive, send.
#include "link/telnet/telnet_link.h"

#include <cstring>

#include "base/text.h"

namespace rv4410 {

namespace {

constexpr uint8_t kTelnetIac = 255;

}  // namespace

TelnetLink::TelnetLink(const platform::Services& services, ByteTap& tap,
                       int sendTimeoutMs)
    : services_(services), tap_(tap), sendTimeoutMs_(sendTimeoutMs) {}

TelnetLink::~TelnetLink() = default;

// ---- connect and close ----------------------------------------------------

Result TelnetLink::Connect(const char* host, uint16_t port, int timeoutMs) {
  Close();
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
  const Result r = stream_->Receive(buffer_, kReadAhead, timeoutMs, received);
  if (r != 0) return r;
  begin_ = 0;
  end_ = *received;
  return 0;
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

Result TelnetLink::PeekRun(ByteRun* run, int timeoutMs) {
  if (begin_ == end_) {
    size_t got = 0;
    const Result r = Fill(timeoutMs, &got);
    if (r != 0) return r;
    if (got == 0) return err::kGracefulDisconnect;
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
  return stream_->Send(data, size, sendTimeoutMs_);
}

// A failed answer to the unit's negotiation shows at the next send or read.
void TelnetLink::SendReply(const uint8_t* bytes, size_t size) {
  (void)Send(bytes, size);
}

Result TelnetLink::SendLine(const char* text, int byteTimeoutMs) {
  const size_t length = std::strlen(text);
  if (length > kMaxLineText) return err::kInvalidParameter;
  if (std::memchr(text, kTelnetIac, length)) return err::kInvalidParameter;

  char buffer[kLineBufferSize];
  // Drain what the unit sent unasked; neither the line reader nor the Telnet
  // processor sees it.
  for (;;) {
    size_t pending = 0;
    if (Available(&pending) != 0 || pending == 0) break;
    size_t got = 0;
    size_t want = pending < sizeof buffer ? pending : sizeof buffer;
    if (Receive(buffer, want, 0, &got) != 0 || got == 0) break;
    tap_.Received(buffer, got);
  }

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
