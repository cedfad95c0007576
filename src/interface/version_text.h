#pragma once

#include <cstdint>

namespace rv4410 {

void GetDllVersion(char* buffer, int32_t size);

}  // namespace rv4410
