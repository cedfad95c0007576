// odu_GetPHD over the USB serial connection to the simulated unit's pty
// console, paced at 38400 baud (3840 bytes/s with start and stop bits) or
// unpaced, against a bare client reading the very same reply on the same
// line, the two taking turns which goes first.
//
//   serial_get_phd_bench [records] [rounds] [baud]
//
// Prints the bytes each moved per second (as a share of the line rate when
// paced), and the CPU time of each (min / median / max) with the ratio
// library / bare client within each round. Baud 0 leaves the line unpaced.
#include <stdlib.h>
#include <time.h>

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
using bench::Spread;
using bench::ThreadCpuSeconds;

constexpr char kPassword[] = "secret";

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count =
      argc > 1 ? static_cast<uint32_t>(std::max(1, std::atoi(argv[1]))) : 1000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int baud = argc > 3 ? std::max(0, std::atoi(argv[3])) : 38400;
  if (count > LogRingSize) return 2;

  odusim::Options options;
  options.telnet = false;
  options.serial = true;
  options.baud = baud;
  options.password = kPassword;
  odusim::Simulator unit(options);
  if (!unit.Start()) return 1;
  setenv("ODU_SERIAL_PORT", unit.serialPath().c_str(), 1);

  const std::string command = "LOG 0, " + std::to_string(count);
  std::vector<OduPhdRecord> records(LogRingSize);
  std::vector<double> library, plain, libraryCpu, plainCpu, ratios;
  long lineBytes = 0;  // echo, reply and prompt of one command

  // The port is exclusive: each side opens, reads and closes in its turn.
  const auto viaLibrary = [&](double* wall, double* cpu) {
    int32_t handle = 0;
    uint32_t r = odu_Open(&handle, ODU_CONNECTION_USB, nullptr, kPassword);
    if (r != 0) {
      std::fprintf(stderr, "odu_Open: %u\n", r);
      std::exit(1);
    }
    const double c0 = ThreadCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    r = odu_GetPHD(handle, records.data(), 0, count);
    *wall = Seconds(Clock::now() - t0);
    *cpu = ThreadCpuSeconds() - c0;
    odu_Close(handle);
    if (r != 0) {
      std::fprintf(stderr, "odu_GetPHD: %u\n", r);
      std::exit(1);
    }
  };
  const auto viaBareClient = [&](double* wall, double* cpu) {
    rv4410::testing::SerialConsole bare(unit.serialPath());
    // Close left the console at its login prompt.
    if (!bare.ok() || !bare.Send("\n") || bare.ReadUntil("login: ") < 0 ||
        !bare.Send("odu\n") || bare.ReadUntil(": ") < 0 ||
        !bare.Send(std::string(kPassword) + "\n") ||
        bare.ReadUntil("ODU> ") < 0) {
      std::fprintf(stderr, "bare client: no login\n");
      std::exit(1);
    }
    const double c0 = ThreadCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    bare.Send(command + "\n");
    lineBytes = bare.ReadUntil("ODU> ");
    *wall = Seconds(Clock::now() - t0);
    *cpu = ThreadCpuSeconds() - c0;
    bare.Send("LOGOUT\n");
    bare.ReadUntil("login: ");
    if (lineBytes < 0) {
      std::fprintf(stderr, "bare client: no reply\n");
      std::exit(1);
    }
  };
  for (int i = 0; i < rounds; ++i) {
    double libWall, libCpu, bareWall, bareCpu;
    if (i % 2 == 0) {
      viaLibrary(&libWall, &libCpu);
      viaBareClient(&bareWall, &bareCpu);
    } else {
      viaBareClient(&bareWall, &bareCpu);
      viaLibrary(&libWall, &libCpu);
    }
    library.push_back(libWall);
    plain.push_back(bareWall);
    libraryCpu.push_back(libCpu);
    plainCpu.push_back(bareCpu);
    ratios.push_back(libCpu / bareCpu);
  }

  const double lib = Median(library), bare = Median(plain);
  const double libRate = lineBytes / lib, bareRate = lineBytes / bare;
  std::printf("records             %u\n", count);
  std::printf("bytes on the line   %ld (echo, reply, prompt)\n", lineBytes);
  std::printf("rounds              %d, the first side turning each round\n",
              rounds);
  if (baud > 0) {
    const double lineRate = baud / 10.0;
    std::printf("line rate           %.0f bytes/s (%d baud, 10 bits a byte)\n",
                lineRate, baud);
    std::printf(
        "odu_GetPHD          %.2f s  %.0f bytes/s  %.1f%% of the line\n", lib,
        libRate, 100 * libRate / lineRate);
    std::printf(
        "bare client         %.2f s  %.0f bytes/s  %.1f%% of the line\n", bare,
        bareRate, 100 * bareRate / lineRate);
    std::printf("target              95%% of the line or more\n");
  } else {
    std::printf("line rate           unpaced\n");
    std::printf("odu_GetPHD          %.3f s  %.0f bytes/s\n", lib, libRate);
    std::printf("bare client         %.3f s  %.0f bytes/s\n", bare, bareRate);
  }
  std::printf("CPU ms (min median max)\n");
  std::printf("  odu_GetPHD        %s\n", Spread(libraryCpu, 1e3).c_str());
  std::printf("  bare client       %s\n", Spread(plainCpu, 1e3).c_str());
  std::printf("  ratio lib/bare    %s%s\n", Spread(ratios, 1).c_str(),
              baud > 0 ? "" : "  (target 3 or less, full ring)");
  return 0;
}
