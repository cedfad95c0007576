// Without version resources the record and the string table are compiled
// in, from the same texts as the DLL's resource script.
#include <strings.h>

#include "platform/version_record.h"
#include "platform/version_texts.h"

namespace rv4410::platform {

namespace {

// One version value: its full query path and the text returned for it. Both point at string
// literals, so nothing needs freeing.
struct Entry {
  const char* key;
  const char* text;
};

// Relies on the compiler joining adjacent literals, so key and ODU_VERSION_BLOCK must be literals
// themselves; "Comments" ends up as the last part of the path, after the block name.
#define ODU_VALUE_PATH(key) "\\StringFileInfo\\" ODU_VERSION_BLOCK "\\" key

constexpr Entry kValues[] = {
    {ODU_VALUE_PATH("Comments"), ODU_VERSION_COMMENTS},
    {ODU_VALUE_PATH("CompanyName"), ODU_VERSION_COMPANY_NAME},
    {ODU_VALUE_PATH("FileDescription"), ODU_VERSION_FILE_DESCRIPTION},
    {ODU_VALUE_PATH("FileVersion"), ODU_VERSION_FILE_VERSION},
    {ODU_VALUE_PATH("InternalName"), ODU_VERSION_INTERNAL_NAME},
    {ODU_VALUE_PATH("LegalCopyright"), ODU_VERSION_LEGAL_COPYRIGHT},
    {ODU_VALUE_PATH("LegalTrademarks"), ODU_VERSION_LEGAL_TRADEMARKS},
    {ODU_VALUE_PATH("OriginalFilename"), ODU_VERSION_ORIGINAL_FILENAME},
    {ODU_VALUE_PATH("PrivateBuild"), ODU_VERSION_PRIVATE_BUILD},
    {ODU_VALUE_PATH("ProductName"), ODU_VERSION_PRODUCT_NAME},
    {ODU_VALUE_PATH("ProductVersion"), ODU_VERSION_PRODUCT_VERSION},
    {ODU_VALUE_PATH("SpecialBuild"), ODU_VERSION_SPECIAL_BUILD},
};

#undef ODU_VALUE_PATH

struct Text {
  uint32_t id;
  const char* text;
};

// Looked up by id through a linear scan, so order matters only if two entries share an id, when
// the first wins.
constexpr Text kStrings[] = {
    {ODU_STRING_DEFAULT_TEXT, ODU_TEXT_DEFAULT},
    {ODU_STRING_PRODUCT_NAME_PATH, ODU_TEXT_PRODUCT_NAME_PATH},
    {ODU_STRING_PRODUCT_VERSION_PATH, ODU_TEXT_PRODUCT_VERSION_PATH},
    {ODU_STRING_COMMENTS_PATH, ODU_TEXT_COMMENTS_PATH},
};

// Answers from the two constant tables and holds no state of its own, so its calls may come in any
// order.
class CompiledVersionRecord : public VersionRecord {
 public:
  bool LoadText(uint32_t id, std::string* text) override {
    for (const Text& t : kStrings) {
      if (t.id == id) {
        *text = t.text;
        return true;
      }
    }
    // An unknown id leaves *text as it was.
    return false;
  }
  // Succeeds at once, since the values are already in the program and nothing has to be loaded.
  bool Read() override { return true; }
  // Query paths compare as on Windows: without regard to case.
  bool Value(const std::string& path, std::string* value) override {
    for (const Entry& e : kValues) {
      if (strcasecmp(e.key, path.c_str()) == 0) {
        *value = e.text;
        return true;
      }
    }
    // No match leaves *value untouched; the whole path has to match, not just its last part.
    return false;
  }
};

}  // namespace

std::unique_ptr<VersionRecord> OpenLibraryVersionRecord() {
  return std::make_unique<CompiledVersionRecord>();
}

}  // namespace rv4410::platform
