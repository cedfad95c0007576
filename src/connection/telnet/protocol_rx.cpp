/*
 * Takes each byte without acting on it or replying.
 */
#include "connection/telnet/protocol_rx.h"

namespace rv4410 {

void CProtocolRx::ProcessByte(TelnetReplySink&, uint8_t) {}

}  // namespace rv4410
