// How the tool reports trouble: a result code from the library (exit 1,
// "<code> <NAME>: <meaning>") or a usage problem found before any call
// (exit 2).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace odu {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// --max-time ran out before the run ended.
inline constexpr int kExitTimeLimit = 3;

// A call into the library answered a non-zero result code.
struct LibraryFailure {
  uint32_t code;
  std::string doing;  // what the call was about, for the message; may be ""
};

// The command line, or a file it names, cannot be used.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Something other than the library failed (an output file, a state file).
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<code> <NAME>: <meaning>" from the library's table of result codes.
std::string DescribeResult(uint32_t code);

// Throws LibraryFailure for a non-zero code.
inline void Check(uint32_t code, const std::string& doing = "") {
  if (code != 0) throw LibraryFailure{code, doing};
}

}  // namespace odu
