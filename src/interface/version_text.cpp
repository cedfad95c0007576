#include "interface/version_text.h"

#include <cstring>

namespace rv4410 {

void GetDllVersion(char* buffer, int32_t size) {
  static const char kDefault[] = "RV44-10  ODU";
  if (!buffer || size < 1) return;
  size_t n = std::strlen(kDefault);
  if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
  std::memcpy(buffer, kDefault, n);
  std::memset(buffer + n, 0, static_cast<size_t>(size) - n);
}

}  // namespace rv4410
