/*
 * Reads an image file into memory and tests it rule by rule, returning a sentence for the first
 * rule broken. The order matters: each test makes sure of the bytes that the next ones index,
 * since Word does no bounds check.
 */
#include "image_diagnosis.h"

#include <cstdint>
#include <vector>

#include "host_system.h"
#include "input_files.h"

namespace odu {

namespace {

constexpr uint32_t kMagic = 0x564C4F4D;  // "MOLV"
constexpr uint32_t kTag = 0x3255444F;    // "ODU2"
constexpr size_t kHeaderWords = 64;

// Assembles the word byte by byte as little-endian, whatever the host; the caller must know that
// all four bytes exist.
uint32_t Word(const std::vector<unsigned char>& bytes, size_t index) {
  const size_t at = index * 4;
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
         uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

std::string DiagnoseImage(const std::string& path) {
  FileKind kind = FileKind::kOther;
  std::string read;
  ReadFileStart(path, kImageFileBytes, &kind, &read);
  const std::vector<unsigned char> bytes(read.begin(), read.end());
  const size_t words = bytes.size() / 4;
  const std::string size = std::to_string(bytes.size()) + " bytes";
  if (words == 0 || Word(bytes, 0) != kMagic)
    return "the header does not start with MOLV";
  if (words < kHeaderWords)
    return "the file holds " + size + ", less than its 256-byte header";
  if (Word(bytes, 37) != kTag) return "the header's word 37 is not ODU2";
  // Words 2 and 3 are byte lengths, added in 64 bits so that large values cannot wrap. If they
  // total 1024, the body is 256 words and the file needs (64 + 256 + 1) * 4 = 1284 bytes.
  const uint64_t body = uint64_t{Word(bytes, 2) / 4} + Word(bytes, 3) / 4;
  const uint64_t needed = (kHeaderWords + body + 1) * 4;
  if (bytes.size() < needed)
    return "the file holds " + size + "; its header asks for " +
           std::to_string(needed) + " (header, body and checksum word)";
  uint32_t sum = 0;
  // The range includes the checksum word after the body, which brings the sum to zero modulo 2^32.
  for (uint64_t i = kHeaderWords; i <= kHeaderWords + body; ++i)
    sum += Word(bytes, static_cast<size_t>(i));
  if (sum != 0) return "the checksum word does not match the body";
  return "";
}

}  // namespace odu
