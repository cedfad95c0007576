// The USB serial link: the unit's virtual serial port, with the unit's echo
// of every character read back as the line goes out.
#pragma once

#include <memory>
#include <string>

#include "link/link.h"
#include "link/low_speed_watch.h"
#include "platform/services.h"

namespace rv4410 {

class SerialLink final : public WatchedLink {
 public:
  // The services must outlive the link; each is looked up at its use.
  SerialLink(const platform::Services& services, ByteTap& tap,
             LowSpeedLimit lowSpeed = {});
  // Closes the port without a word to the unit.
  ~SerialLink() override;

  // 2 when there is no such device (the connection makes that 21).
  Result Open(const std::string& device, int readTimeoutMs);
  bool IsOpen() const { return port_ != nullptr; }
  // Whether a line went out in part: then nothing more may be written.
  bool broken() const { return broken_ != 0; }

  // Lines of any length go out: the echo is read into a buffer of the
  // line's size.
  Result SendLine(const char* text, int byteTimeoutMs) override;
  Result PeekRun(ByteRun* run, int timeoutMs) override;
  void Consume(size_t count) override;
  Result PeerAddress(std::string* address) override;
  void Close() override;

 private:
  // Marks the link broken when a failure leaves part of a line with the
  // unit, and passes the result on.
  Result FailLine(Result r, bool partLineSent);

  const platform::Services& services_;
  ByteTap& tap_;
  // Null while no port is open.
  std::unique_ptr<platform::SerialPort> port_;
  // Non-zero once a line went out in part: the unit holds half a command
  // that any later byte would complete, so nothing more is written.
  Result broken_ = 0;
  // What one read took from the port; [begin_, end_) is not read yet. A
  // pty or USB port holds a few kilobytes at most.
  uint8_t buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace rv4410
