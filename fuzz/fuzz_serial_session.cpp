// A session over the serial line against a unit whose bytes are the fuzz
// input, cut into runs: the login table, the echo read of every line sent
// and one command's reply. Every call must end with a code, and the
// password never shows in the trace.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/fuzz_unit.h"
#include "common/library_services.h"
#include "common/test_connections.h"
#include "platform/serial_port.h"

namespace {

using namespace rv4410;
using rv4410::fuzzing::FakeClock;

// Reads hand out the runs in turn, then nothing within the read's bound.
class FuzzPort final : public platform::SerialPort {
 public:
  FuzzPort(fuzzing::Runs* runs, FakeClock* clock)
      : runs_(runs), clock_(clock) {}
  Result Write(const void*, size_t size, size_t* written) override {
    *written = size;
    return 0;
  }
  Result Read(void* buffer, size_t size, int timeoutMs,
              size_t* received) override {
    *received = 0;
    if (runs_->empty()) {
      clock_->Pass(timeoutMs);
      return 0;
    }
    *received = runs_->Take(static_cast<char*>(buffer), size);
    return 0;
  }
  Result ReadSome(void* buffer, size_t size, int timeoutMs,
                  size_t* received) override {
    return Read(buffer, size, timeoutMs, received);
  }
  void Purge() override {}
  void ResetDevice() override {}

 private:
  fuzzing::Runs* runs_;
  FakeClock* clock_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static fuzzing::MemoryFiles files;
  static testing::ScopedLibraryService<platform::Files> useFiles(
      &platform::Services::files, &files);
  static testing::ScopedEnv trace("ODU_TRACE", "trace.txt");
  static testing::ScopedEnv port("ODU_SERIAL_PORT", "fuzz");
  files.text.clear();
  const uint8_t choice = data[0];
  fuzzing::Runs runs(data + 1, std::min(size, fuzzing::kMaxSessionInput) - 1);
  FakeClock clock;
  testing::ScopedLibraryClock useClock(&clock);
  {
    testing::UsbUnit unit([&](const std::string&, int,
                              std::unique_ptr<platform::SerialPort>* port) {
      *port = std::make_unique<FuzzPort>(&runs, &clock);
      return Result{0};
    });
    if (unit.Open("", fuzzing::kSecret) == 0) {
      using fuzzing::Command;
      constexpr Command kCommands[] = {Command::kStatus, Command::kStop,
                                       Command::kNone};
      fuzzing::RunCommand(unit, kCommands[choice % 3]);
    }
    (void)unit.Close();
  }  // the trace writes its unfinished lines here
  fuzzing::CheckMasked(files.text);
  return 0;
}
