// The simulated unit's Telnet decoder over received byte streams: which
// data bytes and which commands come out, and that the bytes it reports
// add up to what came in (the transcript shows them).
#include "sim/telnet_rx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace odusim {
namespace {

std::string Render(const TelnetEvent& e) {
  char text[64];
  switch (e.kind) {
    case TelnetEvent::Kind::kNone:
      return "none";
    case TelnetEvent::Kind::kData:
      std::snprintf(text, sizeof text, "data %02x", e.code);
      break;
    case TelnetEvent::Kind::kCommand:
      std::snprintf(text, sizeof text, "command %u", e.code);
      break;
    case TelnetEvent::Kind::kNegotiation: {
      static const char* const kVerbs[] = {"WILL", "WONT", "DO", "DONT"};
      std::snprintf(text, sizeof text, "%s %u", kVerbs[e.code - telnet::kWill],
                    e.option);
      break;
    }
    case TelnetEvent::Kind::kSubnegotiation:
      std::snprintf(text, sizeof text, "SB %u, %zu bytes", e.option,
                    e.raw.size());
      break;
  }
  return text;
}

struct RxCase {
  const char* name;
  std::string input;
  std::vector<std::string> events;
};

void PrintTo(const RxCase& c, std::ostream* os) { *os << c.name; }

class TelnetDecoder : public ::testing::TestWithParam<RxCase> {};

TEST_P(TelnetDecoder, ReportsDataAndCommands) {
  TelnetRx rx;
  std::vector<std::string> events;
  std::string again;  // the input rebuilt from what was reported
  for (char ch : GetParam().input) {
    const TelnetEvent e = rx.Feed(static_cast<uint8_t>(ch));
    if (e.kind == TelnetEvent::Kind::kNone) continue;
    events.push_back(Render(e));
    if (e.kind != TelnetEvent::Kind::kData) {
      again += e.raw;
    } else {
      again.push_back(static_cast<char>(e.code));
      if (e.code == telnet::kIac) again.push_back(static_cast<char>(e.code));
    }
  }
  EXPECT_EQ(events, GetParam().events);
  // Up to a command still arriving, unless one was too long to keep.
  const std::string& input = GetParam().input;
  if (input.size() < TelnetRx::kMaxRaw) {
    EXPECT_EQ(again, input.substr(0, again.size()));
  }
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetDecoder,
    ::testing::Values(
        RxCase{"PlainData",
               "ab\r\n",
               {"data 61", "data 62", "data 0d", "data 0a"}},
        RxCase{"EscapedIac", Bytes({0xff, 0xff, 'a'}), {"data ff", "data 61"}},
        RxCase{"Negotiations",
               Bytes({0xff, 0xfb, 1, 0xff, 0xfc, 3, 0xff, 0xfd, 24, 0xff, 0xfe,
                      31}),
               {"WILL 1", "WONT 3", "DO 24", "DONT 31"}},
        RxCase{"DataAroundANegotiation",
               Bytes({'a', 0xff, 0xfd, 1, 'b'}),
               {"data 61", "DO 1", "data 62"}},
        // AYT, NOP, erase character, SE with no subnegotiation open, and a
        // byte below the commands: each one command of two bytes.
        RxCase{"Commands",
               Bytes({0xff, 0xf6, 0xff, 0xf1, 0xff, 0xf7, 0xff, 0xf0, 0xff, 5}),
               {"command 246", "command 241", "command 247", "command 240",
                "command 5"}},
        RxCase{"Subnegotiation",
               Bytes({0xff, 0xfa, 24, 0, 'A', 'N', 'S', 'I', 0xff, 0xf0, 'x'}),
               {"SB 24, 10 bytes", "data 78"}},
        // Only IAC SE ends it: an escaped 255 and a stray IAC stay inside.
        RxCase{"IacInsideASubnegotiation",
               Bytes({0xff, 0xfa, 31, 0xff, 0xff, 1, 0xff, 2, 0xff, 0xf0, 'z'}),
               {"SB 31, 10 bytes", "data 7a"}},
        RxCase{"UnfinishedCommandsReportNothing",
               Bytes({0xff, 0xfa, 24, 1, 0xff, 0xfd}),
               {}},
        RxCase{"LongSubnegotiationKeptInPart",
               Bytes({0xff, 0xfa, 24}) + std::string(300, 'x') +
                   Bytes({0xff, 0xf0, 'y'}),
               {"SB 24, 256 bytes", "data 79"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace odusim
