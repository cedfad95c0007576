// The image is read in blocks, but the rules apply word by word as the words
// arrive: a wrong magic or tag ends the check without reading further.
#include "firmware/image_check.h"

#include <cstring>
#include <vector>

#include "platform/file_open.h"

namespace rv4410 {

namespace {

constexpr uint32_t kMagic = 0x564C4F4D;  // "MOLV"
constexpr uint32_t kTag = 0x3255444F;    // "ODU2"
constexpr uint32_t kHeaderWords = 64;
constexpr size_t kBlockBytes = 64 * 1024;

uint32_t LittleEndianWord(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
         uint32_t{p[3]} << 24;
}

// Hands out the file's words one at a time from a block buffer.
class WordReader {
 public:
  explicit WordReader(platform::ExclusiveReadFile& file)
      : file_(file), block_(kBlockBytes) {}

  // 0 with *word set; 13 when fewer than four bytes are left; else the
  // read's error.
  Result Next(uint32_t* word) {
    if (end_ - begin_ < 4) {
      const size_t rest = end_ - begin_;
      std::memmove(block_.data(), block_.data() + begin_, rest);
      size_t got = 0;
      Result r = file_.Read(block_.data() + rest, block_.size() - rest, &got);
      if (r != 0) return r;
      begin_ = 0;
      end_ = rest + got;
      if (end_ < 4) return err::kInvalidData;
    }
    *word = LittleEndianWord(block_.data() + begin_);
    begin_ += 4;
    return 0;
  }

 private:
  platform::ExclusiveReadFile& file_;
  std::vector<unsigned char> block_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

Result CheckWords(WordReader& reader, uint32_t* word38, uint32_t* word4) {
  // At most 65 + 2 * (2^30 - 1): fits the 32-bit counter.
  uint32_t limit = kHeaderWords + 1;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < limit; ++i) {
    uint32_t w = 0;
    Result r = reader.Next(&w);
    if (r != 0) return r;
    if (i < kHeaderWords) {
      if (i == 0 && w != kMagic) return err::kInvalidData;
      if (i == 2 || i == 3) limit += w >> 2;
      if (i == 4) *word4 = w;
      if (i == 37 && w != kTag) return err::kInvalidData;
      if (i == 38) *word38 = w;
    } else if (i < limit - 1) {
      sum += w;
    } else if (sum + w != 0) {
      return err::kInvalidData;
    }
  }
  return 0;
}

}  // namespace

Result CheckFirmwareImage(const char* file, int32_t* first, int32_t* second) {
  platform::ExclusiveReadFile image;
  Result r = image.Open(file);
  if (r != 0) return r;
  uint32_t word38 = 0, word4 = 0;
  {
    WordReader reader(image);
    r = CheckWords(reader, &word38, &word4);
  }
  image.Close();
  if (r != 0) return r;
  if (first) *first = static_cast<int32_t>(word38);
  if (second) *second = static_cast<int32_t>(word4);
  return 0;
}

}  // namespace rv4410
