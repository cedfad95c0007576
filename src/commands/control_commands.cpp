// Control commands: fixed console lines.
#include <string>

#include "commands/commands.h"
#include "platform/clock.h"

namespace rv4410 {

namespace commands {

// The unit does not answer REBOOT; it goes away.
Result Reboot(Console& console) { return console.SendLine("REBOOT"); }

// The long operations keep the unit silent while it works.
Result Factory(Console& console) {
  Console::LongOperation scope(console);
  return console.Execute("FACTORY");
}

Result Reset(Console& console) {
  Console::LongOperation scope(console);
  return console.Execute("RESET");
}

Result SaveToFlash(Console& console) {
  Console::LongOperation scope(console);
  return console.Execute("FBACKUP");
}

Result RestorFromFlash(Console& console) {
  Console::LongOperation scope(console);
  return console.Execute("FRESTORE");
}

// Zero: the unit logs in the host's standard time, given as seconds west
// of UTC without daylight saving.
Result Start(Console& console, platform::Clock& clock, int32_t now) {
  if (now) return console.Execute("START Now");
  const long offset = clock.TimeZoneOffsetSeconds();
  return console.Execute(("START " + std::to_string(offset)).c_str());
}

Result Stop(Console& console) { return console.Execute("STOP"); }

}  // namespace commands

}  // namespace rv4410
