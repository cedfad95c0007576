// Every operation on a unit as a function over its console: each formats
// its console lines and reads the reply; none reaches the link, the trace or
// the settings. The connection classes forward to these.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "platform/clock.h"
#include "rv4410.h"

namespace rv4410::commands {

// The dialogues that open a console: the network login and the serial one,
// which also finds its way out of a session or a shell left open. Each ends
// with 1058 once it has run kLoginBoundFactor times the console's byte
// bound on the clock (the serial dialogue's first pause before its user
// name not counted), so that with the logout of a failed open the whole
// open stays within ten: a unit that keeps prompting cannot hold it.
inline constexpr int kLoginBoundFactor = 8;
Result NetLogin(Console& console, platform::Clock& clock, const char* password);
Result SerialLogin(Console& console, platform::Clock& clock,
                   const char* password);

Result GetStatus(Console& console, OduStatus* status);
Result GetPHD(Console& console, OduPhdRecord* records, uint32_t start,
              uint32_t count);
Result MeasurePHD(Console& console, OduPhdRecord* record);

Result ReadWord(Console& console, uint32_t address, uint32_t* value);
Result WriteWord(Console& console, uint32_t address, uint32_t value);
Result GetUserText(Console& console, char* buffer, int32_t size);
Result SetUserText(Console& console, const char* text);

Result SetIpAddress(Console& console, const OduIpSettings* settings);
Result SetPassword(Console& console, const char* password);
Result SetNtpServer(Console& console, const char* server);
Result SetPeriod(Console& console, uint32_t period);
Result SetMode(Console& console, int32_t mode);
Result SetPfail(Console& console, int32_t pfail);
Result SetFanCtrl(Console& console, int32_t fan);
Result SetTime(Console& console, int32_t time);

Result Reboot(Console& console);
Result Factory(Console& console);
Result Reset(Console& console);
Result Start(Console& console, platform::Clock& clock, int32_t now);
Result Stop(Console& console);
Result SaveToFlash(Console& console);
Result RestorFromFlash(Console& console);

}  // namespace rv4410::commands
