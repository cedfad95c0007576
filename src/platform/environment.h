// The process environment, where the library's settings come from.
#pragma once

#include "base/settings.h"

namespace rv4410::platform {

class Environment : public SettingSource {};

// getenv on POSIX; on Windows the process environment block, so that a
// host's SetEnvironmentVariable is seen.
Environment& SystemEnvironment();

}  // namespace rv4410::platform
