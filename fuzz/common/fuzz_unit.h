// What the session harnesses share: the tests' fake clock, a trace sink
// kept in memory, the fuzz input cut into the runs a unit sends
// (the first bytes say where the cuts fall) and the one command a session
// runs after its login.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/fake_services.h"
#include "connection/odu_net.h"
#include "platform/append_file.h"

namespace rv4410::fuzzing {

class FakeClock final : public testing::FakeClock {
 public:
  // Each read that finds nothing stands for a wait of its whole bound.
  void Pass(int ms) { Advance(ms); }
};

class MemorySink final : public platform::AppendSink {
 public:
  explicit MemorySink(std::string* text) : text_(text) {}
  void Append(const char* data, size_t size) override {
    text_->append(data, size);
  }

 private:
  std::string* text_;
};

class MemoryFiles final : public platform::Files {
 public:
  std::unique_ptr<platform::AppendSink> OpenForAppend(
      const std::string&) override {
    return std::make_unique<MemorySink>(&text);
  }
  std::string text;
};

// The unit's bytes in runs: the input's first byte picks the cut length
// (1..16, or all at once), the rest is what the unit sends.
class Runs {
 public:
  Runs(const uint8_t* data, size_t size)
      : bytes_(size > 1 ? reinterpret_cast<const char*>(data) + 1 : "",
               size > 1 ? size - 1 : 0),
        cut_(size == 0 || data[0] % 17 == 16 ? bytes_.size()
                                             : data[0] % 17 + 1) {}
  bool empty() const { return at_ >= bytes_.size(); }
  // The rest of the current run, at most size bytes of it.
  size_t Take(char* buffer, size_t size) {
    const size_t runEnd = std::min(bytes_.size(), (at_ / cut_ + 1) * cut_);
    const size_t n = std::min(size, runEnd - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  size_t RunLeft() const {
    return empty() ? 0 : std::min(bytes_.size(), (at_ / cut_ + 1) * cut_) - at_;
  }

 private:
  std::string bytes_;
  size_t cut_;
  size_t at_ = 0;
};

// Past this the sessions learn nothing new (every cap in the library is
// larger than a harness can reach), and each input costs more.
inline constexpr size_t kMaxSessionInput = 1536;

// A password the fuzz input is unlikely to spell out by itself, so that
// finding it in the trace means the masking failed.
inline constexpr const char* kSecret = "Qz7#kW9pX";

inline void CheckMasked(const std::string& trace) {
  if (trace.find(kSecret) != std::string::npos) std::abort();
}

// What a session runs after its login; each harness lists the ones its
// connection kind is fuzzed with, and the input's first byte picks one.
enum class Command { kFillDefault, kStatus, kStop, kNone };

inline void RunCommand(COduNet& unit, Command command) {
  switch (command) {
    case Command::kFillDefault:
      (void)unit.FillSramDefault(nullptr, 0);
      break;
    case Command::kStatus: {
      OduStatus status{};
      (void)unit.GetStatus(&status);
      break;
    }
    case Command::kStop:
      (void)unit.Execute("STOP");
      break;
    case Command::kNone:
      break;
  }
}

}  // namespace rv4410::fuzzing
