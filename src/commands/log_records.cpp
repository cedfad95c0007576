#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::GetPHD(OduPhdRecord* records, uint32_t start, uint32_t count) {
  return COdu::GetPHD(records, start, count);
}
Result COduNet::MeasurePHD(OduPhdRecord* record) {
  return COdu::MeasurePHD(record);
}

}  // namespace rv4410
