/*
 * Checks how the version text is put together from a version record and copied into a caller's
 * buffer of limited size. A fake record supplies the lookup paths, the default text and the
 * values, so missing, blank or unreadable entries can be tried one by one. The last test asks the
 * exported function for the real build's text.
 */
#include "interface/version_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/version_record.h"
#include "rv4410.h"

namespace rv4410 {
namespace {

const std::string kName = "\\StringFileInfo\\04000000\\ProductName";
const std::string kVersion = "\\StringFileInfo\\04000000\\ProductVersion";
const std::string kComments = "\\StringFileInfo\\04000000\\Comments";

class FakeRecord : public platform::VersionRecord {
 public:
  // Text 100 is the default answer; 101 to 103 hold the paths under which the product name,
  // version and comments are looked up.
  std::map<uint32_t, std::string> texts = {
      {100, "RV44-10  ODU"}, {101, kName}, {102, kVersion}, {103, kComments}};
  bool readable = true;
  std::map<std::string, std::string> values;

  bool LoadText(uint32_t id, std::string* text) override {
    auto it = texts.find(id);
    if (it == texts.end()) return false;
    *text = it->second;
    return true;
  }
  bool Read() override { return readable; }
  bool Value(const std::string& path, std::string* value) override {
    auto it = values.find(path);
    if (it == values.end()) return false;
    *value = it->second;
    return true;
  }
};

struct VersionCase {
  const char* what;
  bool readable;
  std::map<std::string, std::string> values;
  int32_t size;
  std::string expected;  // the first size bytes of the buffer
};

// Cuts the text or fills it with zeros to exactly size bytes, because the whole buffer is compared
// and not just the string.
std::string Padded(const std::string& text, size_t size) {
  std::string s = text.substr(0, size);
  s.resize(size, '\0');
  return s;
}

const std::map<std::string, std::string> kRecord = {
    {kName, "RV44-10 Title"},
    {kVersion, "Version 3, 2, 0, 0"},
    {kComments, ""}};

TEST(DllVersion, JoinsTheRecordsValuesOrFallsBackToTheDefault) {
  // This text has 32 characters, so 33 bytes hold it with its terminator, and 13 bytes hold the
  // first 12. The record's empty comment adds no trailing blank.
  const std::string full = "RV44-10 Title Version 3, 2, 0, 0";
  // Name, version and comments are joined in that order by single blanks. Blank or missing values
  // are left out, and if nothing remains the default text is used.
  const VersionCase cases[] = {
      {"whole text, zero filled", true, kRecord, 40, Padded(full, 40)},
      {"exact fit", true, kRecord, 33, full + '\0'},
      {"cut to size - 1", true, kRecord, 13, full.substr(0, 12) + '\0'},
      {"one byte", true, kRecord, 1, std::string(1, '\0')},
      {"unreadable record", false, kRecord, 20, Padded("RV44-10  ODU", 20)},
      {"none of the values",
       true,
       {{"\\StringFileInfo\\04000000\\X", "x"}},
       20,
       Padded("RV44-10  ODU", 20)},
      {"only the version",
       true,
       {{kVersion, "Version 3, 2, 0, 0"}},
       20,
       Padded("Version 3, 2, 0, 0", 20)},
      {"blank values",
       true,
       {{kName, " \t"}, {kComments, "  "}},
       20,
       Padded("RV44-10  ODU", 20)},
      {"comments last",
       true,
       {{kComments, "beta"}, {kName, "N"}, {kVersion, "V"}},
       20,
       Padded("N V beta", 20)},
      {"a missing value adds no blank",
       true,
       {{kName, "N"}, {kComments, "c "}},
       20,
       Padded("N c", 20)},
  };
  for (const VersionCase& c : cases) {
    FakeRecord record;
    record.readable = c.readable;
    record.values = c.values;
    // Four guard bytes follow the size passed to the function; a write beyond that size would
    // change them.
    std::string buffer(static_cast<size_t>(c.size) + 4, '\x7f');
    GetDllVersionFrom(record, &buffer[0], c.size);
    EXPECT_EQ(buffer.substr(0, c.size), c.expected) << c.what;
    EXPECT_EQ(buffer.substr(c.size), "\x7f\x7f\x7f\x7f")
        << c.what << ": wrote past the buffer";
  }
}

TEST(DllVersion, SizeBelowOneWritesNothing) {
  FakeRecord record;
  record.values = kRecord;
  for (int32_t size : {0, -1}) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    GetDllVersionFrom(record, buffer, size);
    EXPECT_EQ(std::string(buffer, 4), "xxxx") << size;
  }
}

// This build's own record: the same answer as the DLL's version resource.
TEST(DllVersion, ThisBuildAnswersTheProductNameAndVersion) {
  // The expected text has 43 characters, so it fits in 64 bytes with the terminator that the
  // string comparison relies on.
  char buffer[64];
  odu_GetDllVersion(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "RV44-10 ODU Host Library Version 3, 2, 0, 0");
}

}  // namespace
}  // namespace rv4410
