// The unit's serial line: exclusive, 38400 8N1, every read and write
// bounded. Failures are Windows system error numbers on every OS.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/result.h"

namespace rv4410::platform {

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Writes in one call; *written tells how much went out within the bound.
  virtual Result Write(const void* data, size_t size, size_t* written) = 0;
  // Reads up to size bytes, returning when all came or timeoutMs passed.
  virtual Result Read(void* buffer, size_t size, int timeoutMs,
                      size_t* received) = 0;
  // Discards what was received and not read, and what was not yet sent.
  virtual void Purge() = 0;
  virtual void ResetDevice() = 0;
};

}  // namespace rv4410::platform
