#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/telnet/protocol_rx.h"

namespace rv4410 {
namespace {

using Octets = std::vector<uint8_t>;

class RecordingSink : public TelnetReplySink {
 public:
  void SendReply(const uint8_t* bytes, size_t size) override {
    replies.emplace_back(bytes, bytes + size);
  }
  std::vector<Octets> replies;
};

std::string Hex(const Octets& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::vector<std::string> Hex(const std::vector<Octets>& replies) {
  std::vector<std::string> out;
  for (const Octets& r : replies) out.push_back(Hex(r));
  return out;
}

Octets Concat(std::initializer_list<Octets> parts) {
  Octets all;
  for (const Octets& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Octets kTerminalTypeRequest = {0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xF0};
const char kAnsi[] = "FF FA 18 00 41 4E 53 49 FF F0";
const char kNvt[] = "FF FA 18 00 4E 56 54 FF F0";

struct Case {
  const char* what;
  Octets received;
  std::vector<std::string> replies;  // one entry per send, in order
};

TEST(ProtocolRx, AnswersEachReceivedSequenceWithItsSends) {
  const Case cases[] = {
      {"WILL ECHO accepted silently", {0xFF, 0xFB, 0x01}, {}},
      {"WONT ECHO", {0xFF, 0xFC, 0x01}, {"FF FE 01"}},
      {"DO ECHO refused", {0xFF, 0xFD, 0x01}, {"FF FC 01"}},
      {"DONT ECHO", {0xFF, 0xFE, 0x01}, {"FF FC 01"}},
      {"WILL SGA", {0xFF, 0xFB, 0x03}, {}},
      {"DO SGA", {0xFF, 0xFD, 0x03}, {}},
      {"WONT SGA makes two sends",
       {0xFF, 0xFC, 0x03},
       {"FF FE 03", "FF FC 03"}},
      {"DONT SGA answered with DONT", {0xFF, 0xFE, 0x03}, {"FF FE 03"}},
      {"DO TERMINAL-TYPE granted", {0xFF, 0xFD, 0x18}, {"FF FB 18"}},
      {"WILL TERMINAL-TYPE refused", {0xFF, 0xFB, 0x18}, {"FF FE 18"}},
      {"WONT/DONT TERMINAL-TYPE", {0xFF, 0xFC, 0x18, 0xFF, 0xFE, 0x18}, {}},
      {"DO unknown option", {0xFF, 0xFD, 0x1F}, {"FF FC 1F"}},
      {"WILL unknown option", {0xFF, 0xFB, 0x1F}, {"FF FE 1F"}},
      {"WONT/DONT unknown option", {0xFF, 0xFC, 0x1F, 0xFF, 0xFE, 0x1F}, {}},
      {"option byte 255 takes the default row",
       {0xFF, 0xFD, 0xFF},
       {"FF FC FF"}},
      {"negotiation amid text",
       {'a', 0xFF, 0xFD, 0x18, 'b', 0xFF, 0xFB, 0x01, '\r', '\n'},
       {"FF FB 18"}},
      {"IAC IAC is data, then back to the data state",
       {0xFF, 0xFF, 0xFD, 0x01, 0xFF, 0xFD, 0x01},
       {"FF FC 01"}},
      {"AYT gets no reply", {0xFF, 0xF6, 0xFF, 0xFD, 0x01}, {"FF FC 01"}},
      {"IAC before a byte below SE is dropped",
       {0xFF, 0x05, 0x01, 0xFF, 0xFD, 0x01},
       {"FF FC 01"}},
      {"terminal-type cycle continues across requests",
       Concat({kTerminalTypeRequest, kTerminalTypeRequest, kTerminalTypeRequest,
               kTerminalTypeRequest}),
       {kAnsi, kAnsi, kNvt, kAnsi}},
      {"unclosed SB answers every later SEND byte until SE",
       {0xFF, 0xFA, 0x18, 0x01, 'x', 0x01, 0x01, 0xFF, 0xF0, 0x01},
       {kAnsi, kAnsi, kNvt}},
      {"SB for ECHO: its data bytes have no effect",
       Concat(
           {{0xFF, 0xFA, 0x01, 0x01, 0x02, 0xFF, 0xF0}, kTerminalTypeRequest}),
       {kAnsi}},
      {"SB for an unknown option ignores data until SE",
       {0xFF, 0xFA, 0x1F, 0x01, 0xFF, 0xF0, 0x01},
       {}},
      {"SE with no SB open", {0xFF, 0xF0, 0x01, 0x01}, {}},
      {"IAC IAC inside a terminal-type SB is not a SEND",
       {0xFF, 0xFA, 0x18, 0xFF, 0xFF, 0x00, 0xFF, 0xF0},
       {}},
  };
  for (const Case& c : cases) {
    CProtocolRx rx;
    RecordingSink sink;
    for (uint8_t b : c.received) rx.ProcessByte(sink, b);
    EXPECT_EQ(Hex(sink.replies), c.replies) << c.what;
  }
}

TEST(ProtocolRx, AnswersASendBeforeTheClosingSe) {
  CProtocolRx rx;
  RecordingSink sink;
  for (uint8_t b : {0xFF, 0xFA, 0x18, 0x01}) rx.ProcessByte(sink, b);
  EXPECT_EQ(Hex(sink.replies), std::vector<std::string>{kAnsi});
}

TEST(ProtocolRx, ConnectionsKeepTheirOwnCycle) {
  CProtocolRx first, second;
  RecordingSink firstSink, secondSink;
  for (uint8_t b : Concat({kTerminalTypeRequest, kTerminalTypeRequest}))
    first.ProcessByte(firstSink, b);
  // A half-received command on one connection must not leak into another.
  first.ProcessByte(firstSink, 0xFF);
  for (uint8_t b : kTerminalTypeRequest) second.ProcessByte(secondSink, b);
  EXPECT_EQ(Hex(secondSink.replies), std::vector<std::string>{kAnsi});
  for (uint8_t b : {0xFD, 0x01}) first.ProcessByte(firstSink, b);
  EXPECT_EQ(Hex(firstSink.replies),
            (std::vector<std::string>{kAnsi, kAnsi, "FF FC 01"}));
}

}  // namespace
}  // namespace rv4410
