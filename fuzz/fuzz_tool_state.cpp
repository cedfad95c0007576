// The state file of `odu log --new`: any bytes give a state or the tool's
// error for the file, nothing else.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "failure.h"
#include "log_download.h"

namespace {

// One file in memory for the whole run, rewritten for each input: a file on
// disk costs milliseconds an input.
struct StateFile {
  StateFile() : fd(::memfd_create("odu-state", 0)) {
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  void Write(const uint8_t* data, size_t size) {
    if (::ftruncate(fd, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
      const ssize_t n =
          ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
  }
  int fd;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static StateFile file;
  file.Write(data, size);
  try {
    const auto state = odu::LoadLogState(file.path);
    if (state && state->slot >= LogRingSize) std::abort();
  } catch (const odu::UsageError&) {
    // a state file that cannot be used is a usage error (exit 2)
  }
  return 0;
}
