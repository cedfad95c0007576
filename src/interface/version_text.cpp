#include "interface/version_text.h"

#include <cstring>
#include <string>

#include "platform/version_record.h"
#include "platform/version_texts.h"

namespace rv4410 {

namespace {

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// The product name, version and comments of the record, each followed by a
// blank, the right end trimmed; empty when the record cannot be read.
std::string JoinedValues(platform::VersionRecord& record) {
  std::string joined;
  if (!record.Read()) return joined;
  for (uint32_t id :
       {ODU_STRING_PRODUCT_NAME_PATH, ODU_STRING_PRODUCT_VERSION_PATH,
        ODU_STRING_COMMENTS_PATH}) {
    std::string path, value;
    // A path the string table lacks would name the record's root.
    if (!record.LoadText(id, &path) || path.empty()) continue;
    if (!record.Value(path, &value)) continue;
    joined += value;
    joined += ' ';
  }
  while (!joined.empty() && IsWhite(joined.back())) joined.pop_back();
  return joined;
}

}  // namespace

void GetDllVersionFrom(platform::VersionRecord& record, char* buffer,
                       int32_t size) {
  if (!buffer || size < 1) return;
  std::string text;
  record.LoadText(ODU_STRING_DEFAULT_TEXT, &text);
  std::string joined = JoinedValues(record);
  if (!joined.empty()) text = joined;
  // Up to size - 1 characters; every byte behind them zero.
  size_t n = text.size();
  if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text.data(), n);
  std::memset(buffer + n, 0, static_cast<size_t>(size) - n);
}

void GetDllVersion(char* buffer, int32_t size) {
  if (!buffer || size < 1) return;
  std::unique_ptr<platform::VersionRecord> record =
      platform::OpenLibraryVersionRecord();
  GetDllVersionFrom(*record, buffer, size);
}

}  // namespace rv4410
