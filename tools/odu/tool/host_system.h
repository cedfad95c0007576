// What the tool needs of the operating system beyond the terminal and the
// environment: one narrow list, implemented once per OS under platform/.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace odu {

// Whether users other than the owner may read the file (false where the
// system has no such notion or the file cannot be examined).
bool OthersCanRead(const std::string& path);

// What a path names, as far as reading it goes.
enum class FileKind { kMissing, kRegular, kDirectory, kPipe, kDevice, kOther };

// Up to `most` bytes from the start of the file into *bytes, read only when
// it is a regular file: a FIFO, a device or a directory is never opened,
// so nothing waits on a writer or reads without end. *kind says what the
// path names; false when it is not a regular file or cannot be read.
bool ReadFileStart(const std::string& path, size_t most, FileKind* kind,
                   std::string* bytes);

// A serial port of this machine, with its USB identity where it has one.
struct SerialPortInfo {
  std::string device;
  std::string usbId;         // "1209:0028"; empty when not USB
  std::string usbInterface;  // USB interface number, "00"
  std::string serialNumber;
  std::string description;  // manufacturer and product, where known
};

std::vector<SerialPortInfo> ListSerialPorts();

}  // namespace odu
