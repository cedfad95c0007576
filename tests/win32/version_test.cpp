// The version text and the version resource, read through the real version
// API from the real DLL file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll.h"

namespace {

// Equals ProductName, a space and ProductVersion as the string table test below expects them, so a
// new version number has to be changed in both places.
const char kFullText[] = "RV44-10 ODU Host Library Version 3, 2, 0, 0";

// The returned length leaves out the terminator; a failed call gives 0 and so an empty path.
std::string DllPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(Dll::Get().module(), path, sizeof path);
  return std::string(path, n);
}

// Takes the module as a parameter so that the suite's DLL and the copies loaded below are read in
// the same way.
std::string VersionTextOf(HMODULE module) {
  auto get = reinterpret_cast<decltype(&odu_GetDllVersion)>(
      reinterpret_cast<void (*)()>(
          GetProcAddress(module, "odu_GetDllVersion")));
  // A text that no test expects: a missing export then fails the comparison with its reason
  // instead of calling through a null pointer.
  if (!get) return "<no odu_GetDllVersion>";
  char buffer[128];
  get(buffer, sizeof buffer);
  return buffer;
}

TEST(Version, TextComesFromTheResource) {
  ASSERT_NE(Dll::Get().module(), nullptr);
  EXPECT_EQ(VersionTextOf(Dll::Get().module()), kFullText);
}

TEST(Version, ResourceHoldsTheRecordAndTheStringTable) {
  const std::string path = DllPath();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << GetLastError();
  std::vector<char> record(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, record.data()));

  // VerQueryValueA hands out pointers into record, so record must outlive fixed, translation and
  // each text below.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(record.data(), "\\",
                             reinterpret_cast<void**>(&fixed), &length));
  // Each half packs two 16-bit numbers, the high word first: 0x00030002 is 3.2 and 0 is 0.0,
  // together 3.2.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00030002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00030002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(record.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Four bytes are one pair of words, language and code page. Written as hexadecimal digits,
  // 0x0400 and 0 form the block name 04000000 in the queries below.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0400);
  EXPECT_EQ(translation[1], 0);

  const struct {
    const char* key;
    const char* value;
  } values[] = {
      {"Comments", ""},
      {"FileDescription", "RV44-10 ODU Host Library"},
      {"FileVersion", "3, 2, 0, 0"},
      {"InternalName", "RV4410"},
      {"OriginalFilename", "RV4410.DLL"},
      {"ProductName", "RV44-10 ODU Host Library"},
      {"ProductVersion", "Version 3, 2, 0, 0"},
      {"LegalTrademarks", ""},
      {"PrivateBuild", ""},
      {"SpecialBuild", ""},
  };
  for (const auto& v : values) {
    std::string query = std::string("\\StringFileInfo\\04000000\\") + v.key;
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(record.data(), query.c_str(),
                               reinterpret_cast<void**>(&text), &length))
        << v.key;
    // For strings the length counts characters and may include the terminator, where strnlen
    // stops. With length 0 the text is not read at all and counts as empty.
    EXPECT_EQ(std::string(text, length ? strnlen(text, length) : 0), v.value)
        << v.key;
  }

  // String 100 is the same text, with its two spaces, that the next test expects as the default;
  // the others are query paths into the block checked above.
  const struct {
    UINT id;
    const char* text;
  } strings[] = {
      {100, "RV44-10  ODU"},
      {101, "\\StringFileInfo\\04000000\\ProductName"},
      {102, "\\StringFileInfo\\04000000\\ProductVersion"},
      {103, "\\StringFileInfo\\04000000\\Comments"},
  };
  for (const auto& s : strings) {
    // Zeroed, so that an id that is not found compares as an empty text.
    char text[128] = {};
    LoadStringA(Dll::Get().module(), s.id, text, sizeof text);
    EXPECT_STREQ(text, s.text) << s.id;
  }
}

// The library names its file by its module path with the extension put back
// to "dll": a copy under another extension finds no record and answers the
// default text, while a copy that keeps the extension reads its own.
TEST(Version, CopyUnderAnotherExtensionAnswersTheDefaultText) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  const std::string dir = std::string(temp) + "rv4410_version_copies";
  // The result is not checked: a directory left by an earlier run will do, and a real failure
  // shows at the first CopyFileA.
  CreateDirectoryA(dir.c_str(), nullptr);
  const struct {
    const char* name;
    const char* expected;
  } copies[] = {
      {"copy_a.bin", "RV44-10  ODU"},
      {"copy_b.xyz", "RV44-10  ODU"},
      {"copy_c.dll", kFullText},
  };
  for (const auto& c : copies) {
    const std::string file = dir + "\\" + c.name;
    ASSERT_TRUE(CopyFileA(DllPath().c_str(), file.c_str(), FALSE))
        << file << ": " << GetLastError();
    HMODULE copy = LoadLibraryA(file.c_str());
    ASSERT_NE(copy, nullptr) << file << ": " << GetLastError();
    // A handle of its own proves that the answer below comes from the copy and not from the DLL
    // already loaded.
    EXPECT_NE(copy, Dll::Get().module());
    EXPECT_EQ(VersionTextOf(copy), c.expected) << c.name;
    // Unloaded first, because Windows does not delete a DLL file that is still mapped.
    FreeLibrary(copy);
    DeleteFileA(file.c_str());
  }
  // Works on an empty directory only, hence after the loop has deleted every copy.
  RemoveDirectoryA(dir.c_str());
}

}  // namespace
