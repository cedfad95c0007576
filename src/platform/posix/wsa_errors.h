// errno and resolver failures as the Windows Sockets numbers a Windows
// caller would see.
#pragma once

#include "base/result.h"

namespace rv4410::platform {

Result WsaFromErrno(int error);
Result WsaFromGaiError(int error);

}  // namespace rv4410::platform
