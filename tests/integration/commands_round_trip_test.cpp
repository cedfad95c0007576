// The data, settings and control exports against the simulated unit: what
// is set comes back through the status and the user text, log downloads
// land at their ring slots, and the unit's refusals arrive as codes.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/sim_fixture.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::Options;
using odusim::testing::SimTest;

// The unit's host clock stands still, so that the clock the unit shows is
// exactly the one set.
constexpr int64_t kHostNow = 1766400000;  // 2025-12-22 10:40:00 UTC

// The result is in network byte order, as inet_pton stores it: the first octet is the lowest byte
// in memory, whatever the host's own order.
uint32_t Address(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// Status texts sit in fixed-width fields, and one that fills its field may have no zero at the
// end; the length is therefore bounded by the width.
std::string Field(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

// Fixture for a unit with a known password, a frozen clock and a transcript of what it receives.
// The tests check the library's answers against the simulator's state or that transcript.
class Commands : public SimTest {
 protected:
  void Configure(Options& options) override {
    options.password = kUnitPassword;
    options.clock = [] { return kHostNow; };
    options.tracePath = transcript_.path();
  }
  // Built with the fixture, before SetUp calls Configure, so its path is ready to be handed to the
  // unit. It also outlives the unit, which TearDown destroys first.
  UnitTranscript transcript_{"commands"};
};

TEST_F(Commands, SettingsAndUserTextReadBackAsWritten) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  const int32_t h = unit.handle();

  // Long enough to span six blocks of the user text window.
  std::string text = "Mast 4, north ridge: ";
  while (text.size() < 700) text += "anemometer replaced; ";
  // The loop adds 21 characters at a time and ends at 714, so the text is cut to exactly 700, in
  // the middle of a word.
  text.resize(700);
  ASSERT_EQ(odu_SetUserText(h, text.c_str()), 0u);

  // The last member is the DHCP flag. The fixed addresses must read back as written even with it
  // set.
  const OduIpSettings ip = {Address("10.1.2.3"), Address("255.255.0.0"),
                            Address("10.1.0.254"), 1};
  ASSERT_EQ(odu_SetIpAddress(h, &ip), 0u);
  // The surrounding blanks are not part of the name: the status shows it without them.
  ASSERT_EQ(odu_SetNtpServer(h, "  ntp.example.org "), 0u);
  ASSERT_EQ(odu_SetPeriod(h, 300), 0u);
  ASSERT_EQ(odu_SetTime(h, 1709622489), 0u);

  // The first three members are sent and the last three are what the status must then show, since
  // out-of-range values are accepted but shown differently.
  struct Round {
    int32_t mode, pfail, fan;
    int32_t shownMode, shownPfail, shownFan;
  };
  // Any nonzero mode or pfail shows as 1, so -5 and 7 both do. The fan keeps 0, 1 and 2, while 3
  // shows as 1.
  const Round rounds[] = {
      {0, 0, 1, 0, 0, 1},
      {1, 1, 0, 1, 1, 0},
      {-5, 7, 2, 1, 1, 2},
      {0, 0, 3, 0, 0, 1},
  };
  for (const Round& r : rounds) {
    ASSERT_EQ(odu_SetMode(h, r.mode), 0u);
    ASSERT_EQ(odu_SetPfail(h, r.pfail), 0u);
    ASSERT_EQ(odu_SetFanCtrl(h, r.fan), 0u);
    OduStatus status;
    // The fill keeps a field that the call never writes from passing by luck, as a zeroed struct
    // could for the values expected to be 0.
    std::memset(&status, 0x5A, sizeof status);
    ASSERT_EQ(odu_GetStatus(h, &status), 0u);
    EXPECT_EQ(status.mode, r.shownMode) << "mode " << r.mode;
    EXPECT_EQ(status.pfail, r.shownPfail) << "pfail " << r.pfail;
    EXPECT_EQ(status.fan, r.shownFan) << "fan " << r.fan;
  }

  OduStatus status;
  std::memset(&status, 0x5A, sizeof status);
  ASSERT_EQ(odu_GetStatus(h, &status), 0u);
  EXPECT_EQ(status.ipAddress, ip.ipAddress);
  EXPECT_EQ(status.subnetMask, ip.subnetMask);
  EXPECT_EQ(status.defaultGateway, ip.defaultGateway);
  EXPECT_EQ(status.dhcp, 1);
  EXPECT_EQ(Field(status.ntpServer, sizeof status.ntpServer),
            "ntp.example.org");
  EXPECT_EQ(status.period, 300);
  EXPECT_EQ(status.time, 1709622489);
  EXPECT_EQ(Field(status.model, sizeof status.model), "RV44-10");
  sim().WithState([&](odusim::UnitState& s) {
    EXPECT_EQ(Field(status.serial, sizeof status.serial), s.serial);
    EXPECT_EQ(Field(status.macAddress, sizeof status.macAddress), s.macAddress);
    EXPECT_EQ(Field(status.version, sizeof status.version), s.version);
    return 0;
  });

  // The buffer is larger than the text and full of 'x', so text that came back without its closing
  // zero would compare unequal.
  std::vector<char> back(8000, 'x');
  ASSERT_EQ(odu_GetUserText(h, back.data(), static_cast<int32_t>(back.size())),
            0u);
  EXPECT_EQ(std::string(back.data()), text);
}

// Each text replaces the one before: a shorter text ends at its zero word,
// whatever the unit still holds behind it.
TEST_F(Commands, EachUserTextReadsBackUntilTheNextOne) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  std::string window;
  for (int i = 0; window.size() < 9000; ++i)
    window += "line " + std::to_string(i) + "; ";
  // The order matters: the full window goes first, so that each of the next three shorter texts is
  // read back while older bytes may still lie behind it. The last one fills the window again and
  // leaves no room for an end mark in the unit.
  const std::string texts[] = {
      window,                  // beyond the window: its first 7168 bytes
      window.substr(0, 1000),  // across eight blocks
      "abc",                   // within the first word pair
      "",                      // nothing
      window.substr(0, 7168),  // exactly the window, no zero word
  };
  for (const std::string& text : texts) {
    ASSERT_EQ(odu_SetUserText(unit.handle(), text.c_str()), 0u) << text.size();
    // At 7300 bytes there is room for the whole 7168-byte window and a closing zero, which the
    // library must supply itself when the window is full.
    std::vector<char> back(7300, 'x');
    ASSERT_EQ(odu_GetUserText(unit.handle(), back.data(),
                              static_cast<int32_t>(back.size())),
              0u)
        << text.size();
    // For texts shorter than the window substr returns them whole; only the first one, of at least
    // 9000 characters, is cut.
    EXPECT_EQ(std::string(back.data()), text.substr(0, 7168)) << text.size();
  }
}

TEST_F(Commands, ANewPasswordIsTheOneTheNextLoginNeeds) {
  {
    // The inner block ends this session before the two logins below, which must each start afresh.
    UnitSession unit;
    ASSERT_EQ(unit.result(), 0u);
    // The blank and the tab around the password are dropped, as the status and the later login
    // both show.
    ASSERT_EQ(odu_SetPassword(unit.handle(), " n3w-pass\t"), 0u);
    OduStatus status{};
    ASSERT_EQ(odu_GetStatus(unit.handle(), &status), 0u);
    EXPECT_EQ(Field(status.password, sizeof status.password), "n3w-pass");
  }
  // The password the unit was configured with no longer works once the new one is set.
  EXPECT_EQ(UnitSession(kUnitPassword).result(), ODU_ERROR_INVALID_PASSWORD);
  EXPECT_EQ(UnitSession("n3w-pass").result(), 0u);
}

TEST_F(Commands, AnEmptyTimeServerMovesWord21IntoWord22) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  // Both words start with values that the call must change, so that neither expected result can be
  // there beforehand.
  sim().WithState([](odusim::UnitState& s) {
    s.words[21] = 0xFFFFFFFF;
    s.words[22] = 2;
    return 0;
  });
  EXPECT_EQ(odu_SetNtpServer(unit.handle(), "   "), 0u);
  sim().WithState([](odusim::UnitState& s) {
    // Word 22 does not receive a plain copy: 0xFFFFFFFF in word 21 leaves 1 in word 22, replacing
    // the 2, and word 21 becomes 0.
    EXPECT_EQ(s.words[21], 0u);
    EXPECT_EQ(s.words[22], 1u);
    // The blank name is accepted, yet the unit ends up with this server and not with an empty one.
    EXPECT_EQ(s.settings.ntpServer, "pool.ntp.org");
    return 0;
  });
}

TEST_F(Commands, LogDownloadsLandAtTheirRingSlots) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  // A copy of the ring taken before the downloads, so that the comparisons need no access to the
  // unit's state.
  const std::vector<odusim::LogRecord> ring =
      sim().WithState([](odusim::UnitState& s) { return s.ring; });

  struct Case {
    uint32_t start, count;
  };
  const Case cases[] = {
      {14998, 5},  // across the wrap: 14998, 14999, 0, 1, 2
      {29998, 3},  // the start is a ring index modulo 15000
      {0, LogRingSize},
      {7, 0},
  };
  for (const Case& c : cases) {
    // The buffer always holds a full ring, however small the count, because records are stored by
    // slot and not from index 0. Three records from 14998 fill entries 14998, 14999 and 0.
    std::vector<OduPhdRecord> records(LogRingSize);
    std::memset(records.data(), 0xEE, records.size() * sizeof records[0]);
    ASSERT_EQ(odu_GetPHD(unit.handle(), records.data(), c.start, c.count), 0u)
        << c.start << ", " << c.count;
    // Marks the slots the download should fill. Start 29998 with count 3 marks 14998, 14999 and 0;
    // a count of 0 marks none, and the call must still succeed.
    std::vector<bool> reached(LogRingSize, false);
    for (uint32_t i = 0; i < c.count; ++i)
      reached[(c.start + i) % LogRingSize] = true;
    for (uint32_t slot = 0; slot < LogRingSize; ++slot) {
      const OduPhdRecord& got = records[slot];
      if (!reached[slot]) {
        // An unreached slot must still hold the 0xEE fill, which shows that the download wrote
        // nothing outside its range.
        ASSERT_EQ(got.time, static_cast<int32_t>(0xEEEEEEEE)) << slot;
        continue;
      }
      ASSERT_EQ(got.time, ring[slot].time) << slot;
      for (int k = 0; k < 6; ++k)
        ASSERT_EQ(got.code[k], ring[slot].code[k]) << slot << " code " << k;
    }
  }
}

TEST_F(Commands, AMeasurementIsTakenAtTheUnitsClock) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  ASSERT_EQ(odu_SetTime(unit.handle(), 1709622489), 0u);
  OduPhdRecord record{};
  ASSERT_EQ(odu_MeasurePHD(unit.handle(), &record), 0u);
  // The unit's first measurement of its session, from its own generator.
  const odusim::LogRecord expected =
      odusim::MakeMeasurement(sim().options().seed, 1ull << 48, 1709622489);
  EXPECT_EQ(record.time, 1709622489);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(record.code[k], expected.code[k]);
}

TEST_F(Commands, RefusedValuesGiveACodeAndTheConnectionGoesOn) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  const int32_t h = unit.handle();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can capture nothing and get the handle as
    // their argument.
    uint32_t (*call)(int32_t);
    uint32_t result;
    // Whether the command reaches the unit: true where the unit itself refuses the value, false
    // where the library rejects it before sending anything.
    bool sent;
  };
  const Case cases[] = {
      {"period 0, refused by the unit",
       [](int32_t h) { return odu_SetPeriod(h, 0); }, ODU_ERROR_INVALID_DATA,
       true},
      {"period beyond the unit's range",
       [](int32_t h) { return odu_SetPeriod(h, 0x80000000u); },
       ODU_ERROR_INVALID_DATA, true},
      {"a password of blanks is sent empty and refused",
       [](int32_t h) { return odu_SetPassword(h, "   "); },
       ODU_ERROR_INVALID_DATA, true},
      {"a time before 1970", [](int32_t h) { return odu_SetTime(h, -1); },
       ODU_ERROR_INVALID_PARAMETER, false},
      {"a server name that would fake a line end",
       [](int32_t h) { return odu_SetNtpServer(h, "ntp: evil"); },
       ODU_ERROR_INVALID_PARAMETER, false},
      {"a password that makes the line too long",
       [](int32_t h) {
         return odu_SetPassword(h, std::string(250, 'p').c_str());
       },
       ODU_ERROR_INVALID_PARAMETER, false},
  };
  for (const Case& c : cases) {
    // Taken afresh for each case, since the status request at the end of the previous one also
    // adds lines to the transcript.
    const std::string before = transcript_.ReceivedLines();
    EXPECT_EQ(c.call(h), c.result) << c.what;
    const bool sent = transcript_.ReceivedLines() != before;
    EXPECT_EQ(sent, c.sent) << c.what;
    // A good status after each refusal shows that the reply was fully read and the connection is
    // still in step; the period of 60 shows that the refused value changed nothing.
    OduStatus status{};
    EXPECT_EQ(odu_GetStatus(h, &status), 0u) << c.what;
    EXPECT_EQ(status.period, 60) << c.what;
  }
}

// A unit with a short ring, so that each logged record shows in the count.
class ControlCommands : public Commands {
 protected:
  // The base version must run too, or the unit would lack the password, the frozen clock and the
  // transcript.
  void Configure(Options& options) override {
    Commands::Configure(options);
    options.records = 100;
  }

  // EXPECT is used because ASSERT can only return from a void function; after a failed call the
  // test goes on with whatever status there is.
  OduStatus Status(int32_t h) {
    OduStatus status{};
    EXPECT_EQ(odu_GetStatus(h, &status), 0u);
    return status;
  }
};

// The steps build on one another: the record logged by the first start is still counted after the
// stop and the second start, until the reset clears it. A new step in between can shift the counts
// that follow.
TEST_F(ControlCommands, EachCommandChangesWhatTheStatusShows) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  const int32_t h = unit.handle();

  ASSERT_EQ(odu_Start(h, 1), 0u);
  OduStatus s = Status(h);
  EXPECT_EQ(s.measurement, 1);
  EXPECT_EQ(s.count, 101) << "started now: one record at once";
  EXPECT_EQ(s.head, 101);
  EXPECT_EQ(s.next, 60);

  ASSERT_EQ(odu_Stop(h), 0u);
  EXPECT_EQ(Status(h).measurement, 0);

  ASSERT_EQ(odu_Start(h, 0), 0u);
  s = Status(h);
  EXPECT_EQ(s.measurement, 1);
  EXPECT_EQ(s.count, 101) << "started on the next whole period";

  // Reset both stops the measurement that was just started and empties the log.
  ASSERT_EQ(odu_Reset(h), 0u);
  s = Status(h);
  EXPECT_EQ(s.measurement, 0);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(s.head, 0);
  EXPECT_EQ(s.tail, 0);

  // 30 is saved and 90 is only set, so getting 30 back proves that the restore took the saved copy
  // and not the current value.
  ASSERT_EQ(odu_SetPeriod(h, 30), 0u);
  ASSERT_EQ(odu_SaveToFlash(h), 0u);
  ASSERT_EQ(odu_SetPeriod(h, 90), 0u);
  EXPECT_EQ(Status(h).period, 90);
  ASSERT_EQ(odu_RestorFromFlash(h), 0u);
  EXPECT_EQ(Status(h).period, 30);

  ASSERT_EQ(odu_SetUserText(h, "kept until the factory state"), 0u);
  ASSERT_EQ(odu_Factory(h), 0u);
  EXPECT_EQ(Status(h).period, 60);
  char text[16];
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(odu_GetUserText(h, text, sizeof text), 0u);
  // All 16 bytes are compared, not just the text up to its first zero: with no user text left, the
  // call must clear the whole buffer.
  EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '\0'));
}

TEST_F(ControlCommands, AfterARebootTheOldConnectionFailsAndANewOneWorks) {
  UnitSession unit;
  ASSERT_EQ(unit.result(), 0u);
  ASSERT_EQ(odu_SetPeriod(unit.handle(), 45), 0u);
  // The reboot itself reports success; the lost connection shows only in the next call, which
  // finds that the unit has closed it.
  EXPECT_EQ(odu_Reboot(unit.handle()), 0u);
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(unit.handle(), &status),
            ODU_ERROR_GRACEFUL_DISCONNECT);
  // Closing must succeed on a dead connection too. It also frees the handle, whose number the next
  // session is expected to get again.
  EXPECT_EQ(unit.Close(), 0u);

  UnitSession again;
  ASSERT_EQ(again.result(), 0u);
  EXPECT_EQ(again.handle(), unit.handle());
  // The test never saved 45 to flash, so the setting survives the reboot without odu_SaveToFlash.
  EXPECT_EQ(Status(again.handle()).period, 45) << "a reboot keeps settings";
}

}  // namespace
}  // namespace rv4410::testing
