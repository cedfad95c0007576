// The firmware install dialogue ("(n%" lines, the password prompt,
// "system.bin: ") on a unit whose answers are the fuzz input: the install
// must end with a code, whatever the unit says and however its bytes are
// split.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/fuzz_unit.h"
#include "common/library_services.h"
#include "common/scripted_connection.h"
#include "platform/ftp_upload.h"

namespace {

using namespace rv4410;

class StoringFtp final : public platform::FtpUploader {
 public:
  Result PutFile(const platform::FtpUploadRequest&) override { return 0; }
};

// The smallest image the library accepts, written once per process.
const std::string& ImagePath() {
  static const std::string path = [] {
    std::string bytes(260, '\0');
    bytes.replace(0, 4, "MOLV");
    bytes.replace(148, 4, "ODU2");
    char name[] = "/tmp/fuzz_firmware_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::ofstream(name, std::ios::binary) << bytes;
    static std::string made = name;
    std::atexit([] { std::remove(made.c_str()); });
    return made;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static StoringFtp ftp;
  static testing::ScopedLibraryService<platform::FtpUploader> useFtp(
      &platform::Services::ftp, &ftp);
  static testing::ScopedEnv password("ODU_FIRMWARE_PASSWORD", fuzzing::kSecret);
  // The unit's answer to "DLFIRM" and to the password, cut where the
  // second byte says.
  const std::string unit(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t cut = unit.empty() ? 0 : data[1] % (unit.size() + 1);
  fuzzing::FakeClock clock;
  testing::ScriptedConnection connection(
      {unit.substr(0, cut), unit.substr(cut)}, &clock);
  connection.peerAddress = "127.0.0.1";
  connection.runSize =
      data[0] % 17 == 16 ? static_cast<size_t>(-1) : data[0] % 17 + 1;
  (void)connection.UpdateFirmware(ImagePath().c_str(), nullptr, 0);
  return 0;
}
