#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::GetSensor(OduSensor* sensors) { return COdu::GetSensor(sensors); }
Result COduNet::SetSensor(const OduSensor* sensors) {
  return COdu::SetSensor(sensors);
}

}  // namespace rv4410
