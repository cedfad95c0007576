// A network session against a unit whose bytes are the fuzz input, cut into
// runs: the login dialogue, the Telnet link's read-ahead and drain, the
// split echo, the default fill's reply pairs and the trace's masking. Every
// call must end with a code, and the password never shows in the trace.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/fuzz_unit.h"
#include "common/test_services.h"
#include "connection/odu_net.h"
#include "platform/tcp_socket.h"

namespace {

using namespace rv4410;
using rv4410::fuzzing::FakeClock;

// Hands out the runs in turn; once they are gone the unit either closes or
// falls silent, as the input's second byte says.
class FuzzStream final : public platform::TcpStream {
 public:
  FuzzStream(fuzzing::Runs* runs, bool closes, FakeClock* clock)
      : runs_(runs), closes_(closes), clock_(clock) {}
  Result Receive(void* buffer, size_t size, int timeoutMs,
                 size_t* received) override {
    *received = 0;
    if (runs_->empty()) {
      if (closes_) return 0;
      clock_->Pass(timeoutMs);
      return err::kTimeout;
    }
    *received = runs_->Take(static_cast<char*>(buffer), size);
    return 0;
  }
  Result Send(const void*, size_t, int) override { return 0; }
  Result Available(size_t* count) override {
    *count = runs_->RunLeft();
    return 0;
  }
  Result PeerAddress(std::string* address) override {
    *address = "127.0.0.1";
    return 0;
  }

 private:
  fuzzing::Runs* runs_;
  bool closes_;
  FakeClock* clock_;
};

class FuzzConnector final : public platform::TcpConnector {
 public:
  FuzzConnector(fuzzing::Runs* runs, bool closes, FakeClock* clock)
      : runs_(runs), closes_(closes), clock_(clock) {}
  Result Connect(const char*, uint16_t, int,
                 std::unique_ptr<platform::TcpStream>* stream) override {
    *stream = std::make_unique<FuzzStream>(runs_, closes_, clock_);
    return 0;
  }

 private:
  fuzzing::Runs* runs_;
  bool closes_;
  FakeClock* clock_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  fuzzing::Runs runs(data + 1, std::min(size, fuzzing::kMaxSessionInput) - 1);
  FakeClock clock;
  fuzzing::MemoryFiles files;
  FuzzConnector connector(&runs, choice & 1, &clock);
  {
    testing::ConnectionParts parts;
    parts.services.clock = &clock;
    parts.services.tcp = &connector;
    parts.services.files = &files;
    // Every other input untraced: the trace is half of a session's cost.
    if (choice & 8) parts.Set("ODU_TRACE", "trace.txt");
    COduNet unit(parts.settings(), parts.services, parts.traces);
    if (unit.Open("127.0.0.1", fuzzing::kSecret) == 0) {
      using fuzzing::Command;
      constexpr Command kCommands[] = {Command::kFillDefault, Command::kStatus,
                                       Command::kStop, Command::kNone};
      fuzzing::RunCommand(unit, kCommands[choice / 2 % 4]);
      (void)unit.Close();
    }
  }  // the trace writes its unfinished lines here
  fuzzing::CheckMasked(files.text);
  return 0;
}
