/*
 * Builds firmware images as words, some valid and some spoiled in one place, and compares the
 * check's result with a table. Image lays out the words, Bytes turns them into file content with
 * the low byte first, and the file is then written to a temporary folder and checked. The caller's
 * two outputs start at -1, which shows that they are filled on success and left alone on failure.
 * A second test covers files that cannot be opened or locked.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "firmware/image_check.h"
#include "rv4410.h"

namespace rv4410 {
namespace {

using testing::TempFolder;

constexpr uint32_t kMagic = 0x564C4F4D;
constexpr uint32_t kTag = 0x3255444F;

// An image's words: header with magic, tag, the two lengths and the two
// words handed to the caller, then the body and its checksum.
std::vector<uint32_t> Image(uint32_t length1, uint32_t length2,
                            std::vector<uint32_t> body, bool checksum = true) {
  // The 64 header words take 256 bytes, so the checksum of an empty body is word 64 and the
  // smallest image has 260 bytes. The filler keeps the header words not set below nonzero, so a
  // valid case also shows that the check ignores them.
  std::vector<uint32_t> words(64, 0xA5A5A5A5);
  words[0] = kMagic;
  words[2] = length1;
  words[3] = length2;
  words[4] = 0x44444444;
  words[37] = kTag;
  words[38] = 0x38383838;
  uint32_t sum = 0;
  for (uint32_t w : body) sum += w;
  words.insert(words.end(), body.begin(), body.end());
  // Body and checksum must add up to 0 modulo 2^32: a body of 1 needs 0xFFFFFFFF, while two words
  // 0x80000000 already wrap to 0.
  if (checksum) words.push_back(0u - sum);
  return words;
}

std::string Bytes(const std::vector<uint32_t>& words) {
  std::string bytes;
  for (uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<char>(w >> shift & 0xFF));
  return bytes;
}

struct ImageCase {
  const char* name;
  std::string bytes;
  Result result;
};

TEST(CheckFirmwareImage, AppliesTheImageRules) {
  std::string reversed = Bytes(Image(0, 0, {}));
  reversed.replace(0, 4, "VLOM");
  std::string wrongTag = Bytes(Image(0, 0, {}));
  // Byte 148 is the first byte of word 37, the tag.
  wrongTag[148] = 'X';
  std::vector<uint32_t> badSum = Image(0, 0, {});
  badSum[64] = 1;
  // Each length is divided by 4 on its own, rounding down: 2 and 2 give no body word although they
  // add up to 4, and 6 and 2 give one. If that word is absent, the checksum is taken for the body
  // and no checksum is left.
  const ImageCase cases[] = {
      {"smallest valid image (260 bytes)", Bytes(Image(0, 0, {})), 0},
      {"header only", Bytes(Image(0, 0, {}, false)), err::kInvalidData},
      {"wrong magic", "XXXX" + Bytes(Image(0, 0, {})).substr(4),
       err::kInvalidData},
      {"magic reversed", reversed, err::kInvalidData},
      {"wrong tag", wrongTag, err::kInvalidData},
      {"checksum word not 0 without a body", Bytes(badSum), err::kInvalidData},
      {"lengths 2 and 2 add no body word", Bytes(Image(2, 2, {})), 0},
      {"lengths 6 and 2 add one body word", Bytes(Image(6, 2, {7})), 0},
      {"lengths 6 and 2 with no body word", Bytes(Image(6, 2, {})),
       err::kInvalidData},
      {"checksum 0xFFFFFFFF for body 1", Bytes(Image(4, 0, {1})), 0},
      {"checksum 0 for two words 0x80000000",
       Bytes(Image(4, 4, {0x80000000, 0x80000000})), 0},
      {"checksum off by one",
       Bytes(Image(4, 0, {1}, false)) + "\xFE\xFF\xFF\xFF", err::kInvalidData},
      {"both lengths count", Bytes(Image(8, 12, {1, 2, 3, 4, 5})), 0},
      {"extra bytes after the checksum word",
       Bytes(Image(4, 0, {9})) + "garbage", 0},
      {"checksum word cut short", Bytes(Image(0, 0, {})).substr(0, 259),
       err::kInvalidData},
      {"large body across read blocks",
       Bytes(Image(4 * 40000, 0, std::vector<uint32_t>(40000, 0x01020304))), 0},
      {"empty file", "", err::kInvalidData},
  };
  TempFolder folder("fwcheck");
  for (const ImageCase& c : cases) {
    const std::string file = folder.Write("image.bin", c.bytes);
    int32_t first = -1, second = -1;
    EXPECT_EQ(odu_CheckFirmwareFile(file.c_str(), &first, &second), c.result)
        << c.name;
    if (c.result == 0) {
      EXPECT_EQ(first, 0x38383838) << c.name;
      EXPECT_EQ(second, 0x44444444) << c.name;
    } else {
      EXPECT_EQ(first, -1) << c.name;
      EXPECT_EQ(second, -1) << c.name;
    }
    // The check never leaves the file open or locked.
    int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to one open of the file, so this new descriptor would be refused if the
    // check's own lock were still held.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << c.name;
    ::close(fd);
  }
}

TEST(CheckFirmwareImage, PassesOnTheOpenErrorAsAWindowsNumber) {
  TempFolder folder("fwcheck");
  const std::string valid = folder.Write("valid.bin", Bytes(Image(0, 0, {})));
  const std::string locked = folder.Write("locked.bin", Bytes(Image(0, 0, {})));
  int holder = ::open(locked.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);

  // POSIX open answers ENOENT for a missing file and for a missing folder alike, so telling these
  // two results apart takes more than errno.
  struct {
    std::string file;
    Result result;
  } cases[] = {
      {folder.path() + "/missing.bin", err::kFileNotFound},
      {folder.path() + "/no-such-folder/image.bin", err::kPathNotFound},
      {valid + "/image.bin", err::kPathNotFound},  // a file used as a folder
      {locked, err::kSharingViolation},
      {folder.path(), err::kAccessDenied},
  };
  for (const auto& c : cases) {
    int32_t first = -1, second = -1;
    EXPECT_EQ(CheckFirmwareImage(c.file.c_str(), &first, &second), c.result)
        << c.file;
    EXPECT_EQ(first, -1) << c.file;
    EXPECT_EQ(second, -1) << c.file;
  }
  ::close(holder);
  // Closing the holder released its lock, so the same file now passes. The outputs may be null
  // here, whereas the exported function rejects that.
  EXPECT_EQ(CheckFirmwareImage(locked.c_str(), nullptr, nullptr), 0u);
}

}  // namespace
}  // namespace rv4410
