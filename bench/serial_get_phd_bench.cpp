// odu_GetPHD over the USB serial connection to the simulated unit's pty
// console, paced at 38400 baud (3840 bytes/s with start and stop bits),
// against a bare client reading the very same reply on the same line.
//
//   serial_get_phd_bench [records] [rounds]
//
// Prints the bytes each moved per second as a share of the line rate.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/serial_console.h"
#include "rv4410.h"
#include "sim/simulator.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Seconds;

constexpr char kPassword[] = "secret";
constexpr int kBaud = 38400;
constexpr double kLineBytesPerSecond = kBaud / 10.0;

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count =
      argc > 1 ? static_cast<uint32_t>(std::max(1, std::atoi(argv[1]))) : 1000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (count > LogRingSize) return 2;

  odusim::Options options;
  options.telnet = false;
  options.serial = true;
  options.baud = kBaud;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;
  setenv("ODU_SERIAL_PORT", unit.serialPath().c_str(), 1);

  const std::string command = "LOG 0, " + std::to_string(count);
  std::vector<OduPhdRecord> records(LogRingSize);
  std::vector<double> library, plain;
  long lineBytes = 0;  // echo, reply and prompt of one command
  for (int i = 0; i < rounds; ++i) {
    // The port is exclusive: the library and the bare client take turns.
    int32_t handle = 0;
    uint32_t r = odu_Open(&handle, ODU_CONNECTION_USB, nullptr, kPassword);
    if (r != 0) {
      std::fprintf(stderr, "odu_Open: %u\n", r);
      return 1;
    }
    Clock::time_point t0 = Clock::now();
    r = odu_GetPHD(handle, records.data(), 0, count);
    library.push_back(Seconds(Clock::now() - t0));
    odu_Close(handle);
    if (r != 0) {
      std::fprintf(stderr, "odu_GetPHD: %u\n", r);
      return 1;
    }

    rv4410::testing::SerialConsole bare(unit.serialPath());
    // Close left the console at its login prompt.
    if (!bare.ok() || !bare.Send("\n") || bare.ReadUntil("login: ") < 0 ||
        !bare.Send("odu\n") || bare.ReadUntil(": ") < 0 ||
        !bare.Send(std::string(kPassword) + "\n") ||
        bare.ReadUntil("ODU> ") < 0) {
      std::fprintf(stderr, "bare client: no login\n");
      return 1;
    }
    t0 = Clock::now();
    bare.Send(command + "\n");
    lineBytes = bare.ReadUntil("ODU> ");
    plain.push_back(Seconds(Clock::now() - t0));
    bare.Send("LOGOUT\n");
    bare.ReadUntil("login: ");
    if (lineBytes < 0) {
      std::fprintf(stderr, "bare client: no reply\n");
      return 1;
    }
  }

  const double lib = Median(library), bare = Median(plain);
  const double libRate = lineBytes / lib, bareRate = lineBytes / bare;
  std::printf("records             %u\n", count);
  std::printf("bytes on the line   %ld (echo, reply, prompt)\n", lineBytes);
  std::printf("line rate           %.0f bytes/s (%d baud, 10 bits a byte)\n",
              kLineBytesPerSecond, kBaud);
  std::printf("rounds              %d (medians below)\n", rounds);
  std::printf("odu_GetPHD          %.2f s  %.0f bytes/s  %.1f%% of the line\n",
              lib, libRate, 100 * libRate / kLineBytesPerSecond);
  std::printf("bare client         %.2f s  %.0f bytes/s  %.1f%% of the line\n",
              bare, bareRate, 100 * bareRate / kLineBytesPerSecond);
  std::printf("target              95%% of the line or more\n");
  return 0;
}
