#pragma once

#include <cstdint>

namespace rv4410 {

namespace platform {
class VersionRecord;
}

// The version text from the library's own record, or its default text.
void GetDllVersion(char* buffer, int32_t size);
// The same from a given record (tests hand in a fake).
void GetDllVersionFrom(platform::VersionRecord& record, char* buffer,
                       int32_t size);

}  // namespace rv4410
