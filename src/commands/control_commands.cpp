#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::Reboot() { return COdu::Reboot(); }
Result COduNet::Factory() { return COdu::Factory(); }
Result COduNet::Reset() { return COdu::Reset(); }
Result COduNet::Start(int32_t now) { return COdu::Start(now); }
Result COduNet::Stop() { return COdu::Stop(); }
Result COduNet::SaveToFlash() { return COdu::SaveToFlash(); }
Result COduNet::RestorFromFlash() { return COdu::RestorFromFlash(); }

}  // namespace rv4410
