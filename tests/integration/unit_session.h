// A network connection to the in-process simulated unit through the public
// interface, closed when it goes out of scope, and the unit's own transcript
// of what it received.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "common/library_services.h"
#include "common/test_constants.h"
#include "rv4410.h"

namespace rv4410::testing {

using test_constants::kUnitAddress;
using test_constants::kUnitPassword;

// The library's fakes for a test against the simulated unit, which lives in
// real time: the clock is the system's, its pauses still recorded.
class SimFakes : public LibraryFakes {
 public:
  SimFakes() { clock.UseSystemTime(); }
};

class UnitSession {
 public:
  explicit UnitSession(const char* password = kUnitPassword)
      : UnitSession(ODU_CONNECTION_NETWORK, kUnitAddress, password) {}
  UnitSession(int32_t kind, const char* target, const char* password) {
    result_ = odu_Open(&handle_, kind, target, password);
  }
  ~UnitSession() {
    if (result_ == 0) odu_Close(handle_);
  }
  UnitSession(const UnitSession&) = delete;
  UnitSession& operator=(const UnitSession&) = delete;

  uint32_t result() const { return result_; }
  int32_t handle() const { return handle_; }

  // Closes now; the destructor then leaves the handle alone.
  uint32_t Close() {
    result_ = ODU_ERROR_INVALID_HANDLE;
    return odu_Close(handle_);
  }

 private:
  int32_t handle_ = 0;
  uint32_t result_ = ODU_ERROR_INVALID_HANDLE;
};

// A file name of its own for the unit's transcript, removed at the end.
class UnitTranscript {
 public:
  explicit UnitTranscript(const std::string& name)
      : path_(::testing::TempDir() + "odu_" + name + "_" +
              std::to_string(::getpid()) + ".trace") {
    ::unlink(path_.c_str());
  }
  ~UnitTranscript() { ::unlink(path_.c_str()); }

  const std::string& path() const { return path_; }

  // The lines the unit took from its clients, one per row, in order.
  std::string ReceivedLines() const { return Rows("line"); }
  // The Telnet commands it took, escaped as the transcript shows them.
  std::string ReceivedTelnet() const { return Rows("recv"); }

 private:
  // Rows read "<time> <connection> <direction> <bytes>".
  std::string Rows(const std::string& direction) const {
    std::ifstream in(path_);
    std::string row, rows;
    while (std::getline(in, row)) {
      const size_t name = row.find(' ');
      const size_t kind = row.find(' ', name + 1);
      if (name == std::string::npos || kind == std::string::npos) continue;
      if (row.compare(kind + 1, direction.size() + 1, direction + " ") == 0)
        rows += row.substr(kind + direction.size() + 2) + "\n";
    }
    return rows;
  }

  std::string path_;
};

}  // namespace rv4410::testing
