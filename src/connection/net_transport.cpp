// The network transport: SendLine and ReadByte over the connection's socket.
#include <cstring>

#include "connection/line_text.h"
#include "connection/odu_net.h"

namespace rv4410 {

namespace {

constexpr uint8_t kTelnetIac = 255;

}  // namespace

Result ValidateConsoleLine(const char* text) {
  if (!text) return err::kInvalidParameter;
  if (std::strpbrk(text, "\r\n")) return err::kInvalidParameter;
  return 0;
}

COduNet::COduNet()
    : settings_(Settings::FromEnvironment()),
      byteTimeoutMs_(settings_.timeoutMs) {
  socket.set_send_timeout_ms(settings_.timeoutMs);
  trace_.Start(settings_.tracePath);
}

COduNet::~COduNet() = default;

Result COduNet::SendLine(const char* text) {
  Result r = ValidateConsoleLine(text);
  if (r != 0) return r;
  const size_t length = std::strlen(text);
  if (length > kMaxLineText) return err::kInvalidParameter;
  if (std::memchr(text, kTelnetIac, length)) return err::kInvalidParameter;

  char buffer[kLineBufferSize];
  // Drain what the unit sent unasked; neither the line reader nor the Telnet
  // processor sees it.
  for (;;) {
    size_t pending = 0;
    if (socket.Available(&pending) != 0 || pending == 0) break;
    size_t got = 0;
    size_t want = pending < sizeof buffer ? pending : sizeof buffer;
    if (socket.Receive(buffer, want, 0, &got) != 0 || got == 0) break;
    trace_.Received(buffer, got);
  }

  std::memcpy(buffer, text, length);
  buffer[length] = '\n';
  const size_t n = length + 1;
  r = socket.Send(buffer, n);
  if (r != 0) return r;
  trace_.Sent(buffer, n);

  // The echo: the unit answers LF with CR LF. A split echo is read on until
  // it is whole, so its rest cannot shift the pairing of the reply lines.
  size_t echoed = 0;
  while (echoed < n + 1) {
    size_t got = 0;
    r = socket.Receive(buffer + echoed, n + 1 - echoed, byteTimeoutMs_, &got);
    if (r != 0) return r;
    if (got == 0) return 0;  // peer closed; the next read reports it
    trace_.Received(buffer + echoed, got);
    echoed += got;
    if (buffer[echoed - 1] == '\n') break;
  }
  return 0;
}

Result COduNet::ReadByte(uint8_t* byte) {
  // A buffered data byte that is neither traced nor Telnet costs no call.
  if (!socket.TakeBuffered(byte)) return ReceiveByte(byte);
  if (!trace_.active() && socket.protocolRx.PassesThrough(*byte)) return 0;
  return HandOut(byte);
}

Result COduNet::ReceiveByte(uint8_t* byte) {
  size_t got = 0;
  Result r = socket.Receive(byte, 1, byteTimeoutMs_, &got);
  if (r != 0) return r;
  if (got == 0) return err::kGracefulDisconnect;
  return HandOut(byte);
}

Result COduNet::HandOut(uint8_t* byte) {
  if (trace_.active()) trace_.Received(byte, 1);
  socket.protocolRx.ProcessByte(socket, *byte);
  return 0;
}

}  // namespace rv4410
