// The library's own string table and version record, read the way the
// version query needs them: on Windows the DLL's resources through the
// version API, elsewhere data compiled into the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rv4410::platform {

class VersionRecord {
 public:
  virtual ~VersionRecord() = default;
  // Entry id of the library's string table; false when there is none.
  virtual bool LoadText(uint32_t id, std::string* text) = 0;
  // Reads the version record of the library's own file; false when the file
  // is not found, has no record, or the record does not read.
  virtual bool Read() = 0;
  // The value at a query path ("\StringFileInfo\04000000\ProductName") of
  // the record that Read took; false when the path holds no value.
  virtual bool Value(const std::string& path, std::string* value) = 0;
};

std::unique_ptr<VersionRecord> OpenLibraryVersionRecord();

}  // namespace rv4410::platform
