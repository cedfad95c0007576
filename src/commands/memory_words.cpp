#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::ReadWord(uint32_t address, uint32_t* value) {
  return COdu::ReadWord(address, value);
}
Result COduNet::WriteWord(uint32_t address, uint32_t value) {
  return COdu::WriteWord(address, value);
}
Result COduNet::SetUserText(const char* text) { return COdu::SetUserText(text); }
Result COduNet::GetUserText(char* buffer, int32_t size) {
  return COdu::GetUserText(buffer, size);
}

}  // namespace rv4410
