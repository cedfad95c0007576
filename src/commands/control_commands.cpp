// Control commands: fixed console lines.
#include <string>

#include "connection/odu_net.h"
#include "platform/clock.h"

namespace rv4410 {

// The unit does not answer REBOOT; it goes away.
Result COduNet::Reboot() { return SendLine("REBOOT"); }

// The long operations keep the unit silent while it works.
Result COduNet::Factory() {
  LongOperation scope(*this);
  return Execute("FACTORY");
}

Result COduNet::Reset() {
  LongOperation scope(*this);
  return Execute("RESET");
}

Result COduNet::SaveToFlash() {
  LongOperation scope(*this);
  return Execute("FBACKUP");
}

Result COduNet::RestorFromFlash() {
  LongOperation scope(*this);
  return Execute("FRESTORE");
}

// Zero: the unit logs in the host's standard time, given as seconds west
// of UTC without daylight saving.
Result COduNet::Start(int32_t now) {
  if (now) return Execute("START Now");
  const long offset = platform::CurrentClock().TimeZoneOffsetSeconds();
  return Execute(("START " + std::to_string(offset)).c_str());
}

Result COduNet::Stop() { return Execute("STOP"); }

}  // namespace rv4410
