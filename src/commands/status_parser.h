// Parser of the unit's STATUS reply, one joined key/value line at a time.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "rv4410.h"

namespace rv4410 {

// The date of a "Date (GMT)" line, kept for the "Time (GMT)" line that
// follows it in the same reply.
struct StatusDate {
  bool known = false;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

// Stores the value of one joined "key: value" line in its field of status;
// unknown keys and an empty key are ignored. Returns 0, or the code of a
// "!" line. A "Time (GMT)" line without an earlier date leaves time as it
// was.
Result ParseStatusLine(OduStatus* status, const std::string& line,
                       StatusDate* date);

// An IPv4 address text read as the Sockets inet_addr reads it (one to four
// parts, each decimal, octal with a leading 0 or hex with 0x), in network
// byte order; 0xFFFFFFFF when the text is no address.
uint32_t ParseIpv4Address(const std::string& text);

}  // namespace rv4410
