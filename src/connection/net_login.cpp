// Opening, logging in to and closing the network connection.
#include "connection/odu_net.h"

namespace rv4410 {

Result COduNet::Open(const char* target, const char* password) {
  return COdu::Open(target, password);
}
Result COduNet::Login(const char* password) { return COdu::Login(password); }
Result COduNet::Close() {
  socket.Close();
  return 0;
}

}  // namespace rv4410
