#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::GetStatus(OduStatus* status) { return COdu::GetStatus(status); }

}  // namespace rv4410
