#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::SetIpAddress(const OduIpSettings* s) { return COdu::SetIpAddress(s); }
Result COduNet::SetPassword(const char* p) { return COdu::SetPassword(p); }
Result COduNet::SetNtpServer(const char* s) { return COdu::SetNtpServer(s); }
Result COduNet::SetPeriod(uint32_t p) { return COdu::SetPeriod(p); }
Result COduNet::SetMode(int32_t m) { return COdu::SetMode(m); }
Result COduNet::SetPfail(int32_t p) { return COdu::SetPfail(p); }
Result COduNet::SetFanCtrl(int32_t f) { return COdu::SetFanCtrl(f); }
Result COduNet::SetTime(int32_t t) { return COdu::SetTime(t); }

}  // namespace rv4410
