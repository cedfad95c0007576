// Telnet's command and option codes (RFC 854, 857, 858, 1091), one table
// for the link's processor and the simulated unit's decoder.
#pragma once

#include <cstdint>

namespace rv4410::telnet {

inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kEraseLine = 248;
inline constexpr uint8_t kEraseChar = 247;
inline constexpr uint8_t kAreYouThere = 246;
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kTerminalType = 24;
inline constexpr uint8_t kTerminalTypeIs = 0;
inline constexpr uint8_t kTerminalTypeSend = 1;

}  // namespace rv4410::telnet
