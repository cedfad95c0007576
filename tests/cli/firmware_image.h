// A firmware image file that passes the image check: the header words the
// check reads, a body, and the checksum word that makes the body sum to 0.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace odu::testing {

inline constexpr uint32_t kImageWord4 = 0x00030201;
inline constexpr uint32_t kImageWord38 = 0x20260105;

inline void WriteFirmwareImage(const std::string& path, uint32_t bodyWords) {
  std::vector<uint32_t> words(64, 0);
  words[0] = 0x564C4F4D;  // "MOLV"
  words[2] = bodyWords * 4;
  words[4] = kImageWord4;
  words[37] = 0x3255444F;  // "ODU2"
  words[38] = kImageWord38;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < bodyWords; ++i) {
    const uint32_t w = i * 2654435761u;
    words.push_back(w);
    sum += w;
  }
  words.push_back(0u - sum);
  std::ofstream out(path, std::ios::binary);
  for (uint32_t w : words) {
    const char bytes[4] = {static_cast<char>(w), static_cast<char>(w >> 8),
                           static_cast<char>(w >> 16),
                           static_cast<char>(w >> 24)};
    out.write(bytes, 4);
  }
}

}  // namespace odu::testing
