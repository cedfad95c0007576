// The values the simulated unit and the tests agree on: passwords, seeds,
// a fixed unit clock and the fault settings that sit at the library's
// limits. The simulator's defaults are these, so a test that leaves them
// alone and one that names them see the same unit.
#pragma once

#include <cstdint>

namespace test_constants {

// Where every simulated unit listens.
inline constexpr char kUnitAddress[] = "127.0.0.1";

// The console password of the "odu" account (the simulator's default).
inline constexpr char kUnitPassword[] = "secret";
// A password no unit of the tests accepts.
inline constexpr char kWrongPassword[] = "nope";
// The firmware-transfer account's password: the library's default and the
// simulator's, so neither side needs telling.
inline constexpr char kFirmwarePassword[] = "mapleton";
// The firmware-transfer account's user on the unit's FTP server.
inline constexpr char kFirmwareUser[] = "root";
// Passwords a test changes the unit to; a transcript must never show them.
inline constexpr char kChangedPassword[] = "hunter22";
inline constexpr char kChangedSerialPassword[] = "s3rial-pw";

// The seed of a fresh simulated unit (the simulator's default), and another
// whose identity and log differ from it.
inline constexpr uint32_t kUnitSeed = 1;
inline constexpr uint32_t kOtherUnitSeed = 99;

// A unit clock that stands still: 2024-03-05 07:08:09 UTC.
inline constexpr int64_t kUnitNow = 1709622489;

// Fault settings. Bytes after which a silent unit stops: inside the login
// dialogue, and past it in the middle of the first reply.
inline constexpr uint64_t kSilentDuringLoginBytes = 30;
inline constexpr uint64_t kSilentMidReplyBytes = 200;
// A short read bound for fault tests, and a pause before each line that
// outlasts it.
inline constexpr char kShortTimeoutMs[] = "200";
inline constexpr int kSlowerThanShortBoundMs = 400;
// Out-of-order LOG replies a download rides out, and the first count that
// makes it give up.
inline constexpr int kOutOfOrderLogTolerated = 15;
inline constexpr int kOutOfOrderLogFatal = 16;
// How long a slow unit takes over a long operation (flash save, firmware
// install).
inline constexpr int kSlowLongOpSeconds = 1;

}  // namespace test_constants
