// The unit's serial line: exclusive, 38400 8N1, every read and write
// bounded. Failures are Windows system error numbers on every OS.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace rv4410::platform {

// How long a write may take before it reports what it moved.
inline constexpr int kSerialWriteTimeoutMs = 3000;

class SerialPort {
 public:
  // Closes the port.
  virtual ~SerialPort() = default;
  // Writes in one call; *written tells how much went out within the write
  // bound, also when the result is a failure.
  virtual Result Write(const void* data, size_t size, size_t* written) = 0;
  // Reads up to size bytes, returning when all came or timeoutMs after it
  // started; *received may be short with result 0. A device that went away
  // fails at once with 1167.
  virtual Result Read(void* buffer, size_t size, int timeoutMs,
                      size_t* received) = 0;
  // As Read, but returns as soon as bytes are there, with up to size of
  // those the port holds by then.
  virtual Result ReadSome(void* buffer, size_t size, int timeoutMs,
                          size_t* received) = 0;
  // Discards what was received and not read, and what was not yet sent.
  virtual void Purge() = 0;
  virtual void ResetDevice() = 0;
};

// Where Linux tools keep their UUCP lock files ("LCK..ttyUSB0"): the first
// of these that is a directory. Windows keeps none.
std::vector<std::string> DefaultSerialLockDirectories();

// Opens the device exclusively and sets it to 38400 8N1, the other line
// settings left as the port reports them. Exclusive as the other programs
// on the machine see it: on Linux a UUCP lock file in the first of
// lockDirectories that exists (one left by a process that is gone is taken
// over), flock and TIOCEXCL, all given up when the port closes. 5 while
// another program holds the port by any of them, before a byte moves; 2
// when there is no such device. readTimeoutMs is the read bound the port
// starts with. On failure *port is left empty.
Result OpenSerialPort(const std::string& device, int readTimeoutMs,
                      const std::vector<std::string>& lockDirectories,
                      std::unique_ptr<SerialPort>* port);
// With the default lock directories.
Result OpenSerialPort(const std::string& device, int readTimeoutMs,
                      std::unique_ptr<SerialPort>* port);

class SerialOpener {
 public:
  virtual ~SerialOpener() = default;
  // As OpenSerialPort.
  virtual Result Open(const std::string& device, int readTimeoutMs,
                      std::unique_ptr<SerialPort>* port) = 0;
};

// Locks in the default directories.
SerialOpener& SystemSerialOpener();
// The system's ports, their lock files in the first of lockDirectories
// that exists (a test's own folder).
std::unique_ptr<SerialOpener> MakeSystemSerialOpener(
    std::vector<std::string> lockDirectories);

}  // namespace rv4410::platform
