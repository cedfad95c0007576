// The status query and its reply parser.
#include <cstring>

#include "base/calendar.h"
#include "base/text.h"
#include "commands/commands.h"
#include "commands/status_parser.h"

namespace rv4410 {

namespace {

constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

// strncpy into a fixed-width field: a value that fills it has no zero.
template <size_t N>
void CopyFixed(char (&field)[N], const std::string& value) {
  const size_t n = value.size() < N ? value.size() : N;
  std::memcpy(field, value.data(), n);
  std::memset(field + n, 0, N - n);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (ToUpper(text[i]) != ToUpper(prefix[i])) return false;
  return true;
}

int32_t Decimal(const std::string& text) { return ParseDecimal(text.c_str()); }

}  // namespace

// Takes one to four parts, each decimal, octal after a leading 0 or hex after 0x. "10.1.258"
// leaves 10 and 1 in parts and 258 (0x102) in value, which gives 10.1.1.2.
uint32_t ParseIpv4Address(const std::string& text) {
  const char* p = text.c_str();
  uint64_t parts[4] = {};
  int count = 0;
  uint64_t value = 0;
  for (;;) {
    // Each part has to begin with a digit, so empty text, "1..2" and a trailing dot all end here.
    if (!IsDigit(*p)) return kNoAddress;
    int base = 10;
    value = 0;
    // The 0 is consumed as a prefix; a lone "0" then finds no further digits and keeps the value
    // 0, while "010" reads as 8.
    if (*p == '0') {
      ++p;
      if (*p == 'x' || *p == 'X') {
        base = 16;
        ++p;
      } else {
        base = 8;
      }
    }
    for (;;) {
      const int digit = HexDigit(*p);
      // Outside hex a letter only ends the part; the check after the loop then rejects it as
      // trailing text.
      if (digit < 0 || (base != 16 && digit > 9)) break;
      if (digit >= base) return kNoAddress;
      value = value * base + digit;
      // Tested after every digit, so the 64-bit value cannot wrap however long the part is.
      if (value > 0xFFFFFFFFu) return kNoAddress;
      ++p;
    }
    if (*p != '.') break;
    if (count == 3) return kNoAddress;
    parts[count++] = value;
    ++p;
  }
  // White space ends the address and whatever follows it is ignored.
  if (*p != '\0' && !IsSpace(*p)) return kNoAddress;
  // The last part fills the bytes the earlier parts leave.
  static const uint64_t kLastLimit[4] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu,
                                         0xFFu};
  if (value > kLastLimit[count]) return kNoAddress;
  uint64_t address = value;
  for (int i = 0; i < count; ++i) {
    if (parts[i] > 0xFF) return kNoAddress;
    address |= parts[i] << (24 - 8 * i);
  }
  // The bytes are laid out in network order on any host, the layout that SetIpAddress reads back
  // when it prints an address.
  const uint8_t bytes[4] = {
      static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
      static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  uint32_t network;
  std::memcpy(&network, bytes, sizeof network);
  return network;
}

// Handles one "key: value" line per call. Unknown keys are ignored with 0, and date carries the
// day from the date line to the later time line.
Result ParseStatusLine(OduStatus* s, const std::string& line,
                       StatusDate* date) {
  const std::string key = GetField(line.c_str(), 0, ":");
  if (key.empty()) return 0;
  const std::string value = GetField(line.c_str(), 1, ":");
  const auto is = [&key](const char* name) { return EqualsNoCase(key, name); };
  // An empty value gives a zero that matches no letter, so the choices below fall to their last
  // case: 0 for most, 2 for the fan.
  const char first = value.empty() ? '\0' : ToUpper(value[0]);

  if (is("Model")) {
    CopyFixed(s->model, value);
  } else if (is("Serial")) {
    CopyFixed(s->serial, value);
  } else if (is("Version")) {
    CopyFixed(s->version, value);
  } else if (is("MAC Address")) {
    CopyFixed(s->macAddress, value);
  } else if (is("IP Address")) {
    s->ipAddress = ParseIpv4Address(value);
  } else if (is("Subnet Mask")) {
    s->subnetMask = ParseIpv4Address(value);
  } else if (is("Default Gateway")) {
    s->defaultGateway = ParseIpv4Address(value);
  } else if (is("DHCP")) {
    s->dhcp = first == 'V' ? 1 : 0;
  } else if (is("Password")) {
    CopyFixed(s->password, value);
  } else if (is("NTP Server")) {
    CopyFixed(s->ntpServer, value);
  } else if (is("Mode")) {
    s->mode = first == 'L' ? 1 : 0;
  } else if (is("Pfail")) {
    s->pfail = first == 'C' ? 1 : 0;
  } else if (is("Fan")) {
    // The same numbers that SetFanCtrl takes: 0 for H, 1 for R, 2 for A.
    s->fan = first == 'H' ? 0 : first == 'R' ? 1 : 2;
  } else if (is("Measurement")) {
    s->measurement =
        StartsWithNoCase(value, "Sta") || StartsWithNoCase(value, "Exe") ? 1
                                                                         : 0;
  } else if (is("Period")) {
    s->period = Decimal(value);
  } else if (is("Next")) {
    s->next = Decimal(value);
  } else if (is("Count")) {
    const int32_t count = Decimal(value);
    s->count = count >= LogRingSize ? LogRingSize : count;
  } else if (is("Head")) {
    // A position equal to LogRingSize wraps to slot 0.
    s->head = Decimal(value) % LogRingSize;
  } else if (is("Tail")) {
    s->tail = Decimal(value) % LogRingSize;
  } else if (is("Date (GMT)")) {
    const char* v = value.c_str();
    // Nothing reaches the status yet: without this line first, the time line leaves s->time as it
    // was.
    date->known = true;
    date->year = Decimal(GetField(v, 0, kFieldDelimiters));
    date->month = Decimal(GetField(v, 1, kFieldDelimiters));
    date->day = Decimal(GetField(v, 2, kFieldDelimiters));
  } else if (is("Time (GMT)")) {
    // The value ends at the first colon of the time, so split the line.
    if (!date->known) return 0;
    const char* l = line.c_str();
    // The two words of the key take fields 0 and 1, so the hour is field 2. A moment outside the
    // record's range is stored as ODU_TIME_INVALID.
    s->time = ToRecordTime(
        SecondsFromCivil(date->year, date->month, date->day,
                         Decimal(GetField(l, 2, kFieldDelimiters)),
                         Decimal(GetField(l, 3, kFieldDelimiters)),
                         Decimal(GetField(l, 4, kFieldDelimiters))));
  } else if (key[0] == '!') {
    return ParseErrorLine(line.c_str());
  }
  return 0;
}

namespace commands {

// Fields are stored as their lines arrive and the status is not cleared first, so a field whose
// line never comes keeps the caller's value, and a failed read can leave the status partly
// updated.
Result GetStatus(Console& console, OduStatus* status) {
  Result r = console.SendLine("STATUS");
  if (r != 0) return r;
  // Lives outside the callback because date and time arrive in separate calls.
  StatusDate date;
  return console.ReadReply(ReplyShape::kPairs, [&](const ReplyText& reply) {
    return ParseStatusLine(status, reply.text, &date);
  });
}

}  // namespace commands

}  // namespace rv4410
