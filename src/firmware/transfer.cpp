#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::UpdateFirmware(const char* file, HWND window, uint32_t message) {
  return COdu::UpdateFirmware(file, window, message);
}
Result COduNet::FillSramDefault(HWND window, uint32_t message) {
  return COdu::FillSramDefault(window, message);
}

}  // namespace rv4410
