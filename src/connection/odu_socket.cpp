/*
 * Reads go through a 64 KiB read-ahead buffer over the platform socket, so many small receives can
 * share one socket call. The bytes from begin_ up to end_ are unread, and the socket is read again
 * only when none are left, which keeps them in order.
 */
#include "connection/odu_socket.h"

#include <cstring>

namespace rv4410 {

Result COduSocket::Connect(const char* host, uint16_t port, int timeoutMs) {
  // Bytes left from an earlier connection must not be read as the new one's.
  begin_ = end_ = 0;
  return socket_.Connect(host, port, timeoutMs);
}

Result COduSocket::Receive(void* buffer, size_t size, int timeoutMs,
                           size_t* received) {
  *received = 0;
  if (size == 0) return 0;
  if (begin_ == end_) {
    size_t got = 0;
    Result r = socket_.Receive(buffer_, kReadAhead, timeoutMs, &got);
    if (r != 0) return r;
    if (got == 0) return 0;
    begin_ = 0;
    end_ = got;
  }
  // With 10 bytes buffered and a size of 4, 4 are copied and 6 wait for the next call.
  size_t n = end_ - begin_;
  if (n > size) n = size;
  std::memcpy(buffer, buffer_ + begin_, n);
  begin_ += n;
  *received = n;
  return 0;
}

Result COduSocket::Send(const void* data, size_t size) {
  return socket_.Send(data, size, sendTimeoutMs_);
}

Result COduSocket::Available(size_t* count) {
  size_t pending = 0;
  Result r = socket_.Available(&pending);
  *count = pending + (end_ - begin_);
  return r;
}

void COduSocket::Close() {
  socket_.Close();
  begin_ = end_ = 0;
}

void COduSocket::SendReply(const uint8_t* bytes, size_t size) {
  socket_.Send(bytes, size, sendTimeoutMs_);
}

}  // namespace rv4410
