// The user text kept in the unit's memory words 0x100 to 0x7FF, four
// characters a word with the first in the least significant byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace rv4410 {

inline constexpr uint32_t kUserTextFirstWord = 0x100;
inline constexpr uint32_t kUserTextWords = 1792;
inline constexpr size_t kUserTextBytes = kUserTextWords * 4;

// Stores the eight words of one "APB" reply line ("address: w0 ... w7") in
// text, which mirrors the window (kUserTextBytes bytes). Words outside the
// window are ignored. Returns 0 or the code of a "!" line.
Result ParseBlockLine(uint8_t* text, const std::string& line);

}  // namespace rv4410
