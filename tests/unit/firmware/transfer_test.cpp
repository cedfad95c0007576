// Installation from a file and the default fill: the exact progress
// messages, the console lines, the results, on scripted units.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fake_services.h"
#include "common/library_services.h"
#include "common/loopback_peer.h"
#include "common/scripted_connection.h"
#include "common/temp_folder.h"
#include "common/test_constants.h"
#include "interface/handle_table.h"
#include "platform/ftp_upload.h"
#include "rv4410.h"

namespace rv4410 {
namespace {

using testing::Call;
using testing::LibraryFakes;
using testing::LoopbackPeer;
using testing::ScriptedConnection;
using testing::TempFolder;

// Proc logs a different message number as "message N", so a number that is not passed through
// unchanged shows up as a mismatch in the event list.
constexpr uint32_t kMessage = 0x8123;

// Range, Pos and Sleep spell an event the same way for the log and for the expected lists, so
// whole sequences can be compared as strings.
std::string Range(int low, int high) {
  return "range " + std::to_string(low) + ".." + std::to_string(high);
}
std::string Pos(int position) { return "pos " + std::to_string(position); }
std::string Sleep(int ms) { return "sleep " + std::to_string(ms); }

// Messages and sleeps in the order they happened.
using Events = std::vector<std::string>;

// A callback window that logs what it is sent; onMessage runs after the log.
class ProgressWindow {
 public:
  // The object's address becomes the callback context, so the window must stay where it was built
  // for as long as messages can arrive.
  explicit ProgressWindow(Events* events) : events_(events) {
    handle_ = odu_CreateProgressWindow(&Proc, this);
  }
  ~ProgressWindow() { Destroy(); }
  // The flag is set once the library's call has returned. A message delivered later is still
  // logged, but with a prefix that no expected list contains, so the test fails.
  void Destroy() {
    odu_DestroyProgressWindow(handle_);
    destroyed_ = true;
  }
  HWND handle() const { return handle_; }
  std::function<void(const std::string&)> onMessage;

 private:
  // wParam selects the kind of message: 1 carries a range with the minimum in the low word of
  // lParam and the maximum in the high word, 0 carries a position. A range of 0 to 110 arrives as
  // 110 << 16.
  static void Proc(void* context, uint32_t message, uintptr_t wParam,
                   intptr_t lParam) {
    auto* self = static_cast<ProgressWindow*>(context);
    std::string event;
    if (message != kMessage)
      event = "message " + std::to_string(message);
    else if (wParam == 1)  // high word kept signed: a sign-extended range shows
      event = Range(static_cast<int>(lParam & 0xFFFF),
                    static_cast<int>(lParam >> 16));
    else if (wParam == 0)
      event = Pos(static_cast<int>(lParam));
    else
      event = "wParam " + std::to_string(wParam);
    if (self->destroyed_) event = "after destruction: " + event;
    self->events_->push_back(event);
    // Runs on the library's call stack, in the middle of the operation. Hooks use this to destroy
    // the window or to call back into the library at an exact point.
    if (self->onMessage) self->onMessage(event);
  }

  // Not owned; the list must outlive the window, which is why the tests declare it first.
  Events* events_;
  HWND handle_ = nullptr;
  bool destroyed_ = false;
};

// The library's fakes with an FTP client that only records, and a clock
// whose sleeps go into the events beside the messages.
struct Fakes : LibraryFakes {
  // Without a list the sleeps are not logged, so the install tables contain messages alone; the
  // fill tests pass the list because there the sleeps are part of the expected order.
  explicit Fakes(Events* events = nullptr) {
    ftp.Records();
    if (events)
      clock.onSleep = [events](int ms) { events->push_back(Sleep(ms)); };
  }
};

// The smallest valid image: magic, tag, no body, checksum word 0.
std::string ValidImage() {
  // The zero bytes serve as both lengths and as the checksum at offset 256: an empty body sums to
  // 0, so the checksum word has to be 0 as well. The magic stands at offset 0 and the tag at 148.
  std::string bytes(260, '\0');
  bytes.replace(0, 4, "MOLV");
  bytes.replace(148, 4, "ODU2");
  return bytes;
}

// A scripted unit whose link has the peer name a connected socket gives;
// the console itself is the script.
struct ConnectedUnit {
  explicit ConnectedUnit(std::vector<std::string> replies)
      : unit(std::make_unique<ScriptedConnection>(replies)) {
    // UpdateFirmware uploads to the host at the other end of the console link, so this address
    // comes back as the host of the FTP request. With no address the update ends before it starts.
    unit->peerAddress = "127.0.0.1";
  }
  std::unique_ptr<ScriptedConnection> unit;
};

// Sent before the outcome of the image check shows: the missing and the invalid image get these
// four messages too, followed directly by the closing range 0..0.
const Events kOpening = {Range(0, 110), Range(0, 110), Pos(5), Pos(10)};

Events Join(Events a, const Events& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct InstallCase {
  const char* name;
  const char* image;  // "valid", "invalid" or "missing"
  Result ftpResult;
  std::vector<std::string> replies;  // to "DLFIRM", then to the password
  // Index of the send that fails, counted from 0, or -1 for none. The failing line still appears
  // in the sent list: with 1, both DLFIRM and the password are expected there.
  int failSendAt;
  Result result;
  Events events;
  std::vector<std::string> sent;
};

TEST(UpdateFirmware, SendsTheProgressSequenceAndAnswersTheDialogue) {
  // A position is the number after a line's first parenthesis plus 10: "(45%) of 2 (3)" gives 55,
  // "(7" gives 17, a bare "(" counts as 0 and gives 10, and -20 gives -10. The number is reduced
  // to 16 bits first, so 70000 becomes 4464 and then 4474. A line without a parenthesis sends
  // nothing. Whatever the result, the sequence closes with the range 0..0.
  const InstallCase cases[] = {
      {"successful install",
       "valid",
       0,
       {"Password: ",
        "Erasing (0%)\r\nWriting (45%) of 2 (3)\r\n(7\r\n(\r\n"
        "Verifying\r\nRolled back (-20)\r\nBig ( +70000\r\nODU> "},
       -1,
       0,
       Join(kOpening, {Pos(10), Pos(55), Pos(17), Pos(10), Pos(-10), Pos(4474),
                       Range(0, 0)}),
       {"DLFIRM", "fw-pass"}},
      {"password prompt in capitals",
       "valid",
       0,
       {"PASSWORD: ", "ODU> "},
       -1,
       0,
       Join(kOpening, {Range(0, 0)}),
       {"DLFIRM", "fw-pass"}},
      {"missing image",
       "missing",
       0,
       {},
       -1,
       err::kFileNotFound,
       Join(kOpening, {Range(0, 0)}),
       {}},
      {"invalid image",
       "invalid",
       0,
       {},
       -1,
       err::kInvalidData,
       Join(kOpening, {Range(0, 0)}),
       {}},
      {"failed store: no DLFIRM",
       "valid",
       platform::inet::kExtendedError,
       {},
       -1,
       platform::inet::kExtendedError,
       Join(kOpening, {Range(0, 0)}),
       {}},
      {"image missing on the unit",
       "valid",
       0,
       {"Installing (5%)\r\nsystem.bin: "},
       -1,
       err::kFileNotFound,
       Join(kOpening, {Pos(15), Range(0, 0)}),
       {"DLFIRM"}},
      {"error line",
       "valid",
       0,
       {"! 1: bad command\r\nODU> "},
       -1,
       err::kBadCommand,
       Join(kOpening, {Range(0, 0)}),
       {"DLFIRM"}},
      {"unit falls silent",
       "valid",
       0,
       {"Writing (50%)\r\n"},
       -1,
       err::kTimeout,
       Join(kOpening, {Pos(60), Range(0, 0)}),
       {"DLFIRM"}},
      {"a line too long for the unit ends the dialogue",
       "valid",
       0,
       {std::string(64 * 1024, 'x') + " (50%)\r\nODU> "},
       -1,
       err::kInvalidData,
       Join(kOpening, {Range(0, 0)}),
       {"DLFIRM"}},
      {"DLFIRM not sent",
       "valid",
       0,
       {},
       0,
       10054,
       Join(kOpening, {Range(0, 0)}),
       {"DLFIRM"}},
      {"password not sent",
       "valid",
       0,
       {"Password: "},
       1,
       10054,
       Join(kOpening, {Range(0, 0)}),
       {"DLFIRM", "fw-pass"}},
  };
  TempFolder folder("fwxfer");
  const std::string valid = folder.Write("valid.bin", ValidImage());
  // Only the magic differs from the valid file, so the rejection comes from the content and not
  // from the length.
  const std::string invalid =
      folder.Write("invalid.bin", "XXXX" + ValidImage().substr(4));
  const std::string missing = folder.path() + "/missing.bin";
  for (const InstallCase& c : cases) {
    const std::string image = std::string(c.image) == "valid"     ? valid
                              : std::string(c.image) == "invalid" ? invalid
                                                                  : missing;
    Fakes fakes;
    fakes.environment.Set("ODU_FIRMWARE_PASSWORD", "fw-pass")
        .Set("ODU_FTP_PORT", "2121");
    // The upload comes before the console dialogue, so a failed store must leave the sent list
    // empty.
    if (c.ftpResult != 0) fakes.calls.FailFrom(Call::kFtpPut, 1, c.ftpResult);
    ConnectedUnit connected(c.replies);
    connected.unit->failSendAt = c.failSendAt;
    Events events;
    ProgressWindow window(&events);
    EXPECT_EQ(connected.unit->UpdateFirmware(image.c_str(), window.handle(),
                                             kMessage),
              c.result)
        << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(connected.unit->sent, c.sent) << c.name;
    // An upload is requested exactly when the image passes the check, even if the store or the
    // dialogue fails afterwards.
    const bool checked = std::string(c.image) == "valid";
    const auto requests = fakes.ftp.requests();
    ASSERT_EQ(requests.size(), checked ? 1u : 0u) << c.name;
    if (checked) {
      const platform::FtpUploadRequest& r = requests[0];
      EXPECT_EQ(r.host, "127.0.0.1") << c.name;
      EXPECT_EQ(r.port, 2121) << c.name;
      EXPECT_EQ(r.user, test_constants::kFirmwareUser) << c.name;
      // One environment setting supplies both the FTP password here and the answer to the
      // console's password prompt.
      EXPECT_EQ(r.password, "fw-pass") << c.name;
      EXPECT_EQ(r.directory, "/ramdisk/tmp") << c.name;
      EXPECT_EQ(r.remoteName, "system.bin") << c.name;
      EXPECT_EQ(r.localPath, image) << c.name;
    }
  }
}

TEST(UpdateFirmware, SendsNothingWithoutAPeerName) {
  Fakes fakes;
  // No peer address is set on this unit. The file named below is not created either, yet the
  // result is the connection error, so the peer name is tested before the image.
  ScriptedConnection unit({"ODU> "});  // never connected
  Events events;
  ProgressWindow window(&events);
  EXPECT_EQ(unit.UpdateFirmware("image.bin", window.handle(), kMessage),
            err::kWsaNotConn);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(unit.sent.empty());
  EXPECT_TRUE(fakes.ftp.requests().empty());
}

TEST(UpdateFirmware, StopsMessagesWhenTheWindowGoesAndWorksWithoutOne) {
  TempFolder folder("fwxfer");
  const std::string image = folder.Write("valid.bin", ValidImage());
  // The address of a plain int stands for a handle that odu_CreateProgressWindow did not return;
  // the update must treat it like a null window.
  int notAWindow = 0;
  struct {
    const char* name;
    bool window;
    HWND other;  // used when window is false
    Events events;
  } cases[] = {
      {"destroyed after position 10",
       true,
       nullptr,
       {Range(0, 110), Range(0, 110), Pos(5), Pos(10)}},
      {"null window", false, nullptr, {}},
      {"pointer that is no window",
       false,
       reinterpret_cast<HWND>(&notAWindow),
       {}},
  };
  for (const auto& c : cases) {
    Fakes fakes;
    ConnectedUnit connected({"Password: ", "Writing (50%)\r\nODU> "});
    Events events;
    // Created for the cases without a window too, so a message that reached it by mistake would be
    // logged.
    ProgressWindow window(&events);
    window.onMessage = [&](const std::string& event) {
      // Position 10 is the last opening message. The later "(50%)" would give position 60, and
      // then the range 0..0 would follow; both must be absent, while DLFIRM and the password are
      // still sent.
      if (event == Pos(10)) window.Destroy();
    };
    HWND target = c.window ? window.handle() : c.other;
    EXPECT_EQ(connected.unit->UpdateFirmware(image.c_str(), target, kMessage),
              0u)
        << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(connected.unit->sent.size(), 2u) << c.name;
  }
}

// Expected fill events: one position and one sleep of 1000 ms for each of 120 steps, two minutes
// in all. Positions stop after lastPosition but the sleeps go on: FillEvents(60, false) has 1
// range, 61 positions and 120 sleeps.
Events FillEvents(int lastPosition, bool rangeEnd) {
  Events events = {Range(0, 120)};
  for (int i = 0; i < 120; ++i) {
    if (i <= lastPosition) events.push_back(Pos(i));
    events.push_back(Sleep(1000));
  }
  if (rangeEnd) events.push_back(Range(0, 0));
  return events;
}

struct FillCase {
  const char* name;
  bool window;
  int destroyAt;  // position after which the window goes; -1 never
  std::vector<std::string> replies;  // to "RESET", then "FILLSRAMDEFAULT"
  Result result;
  Events events;
  std::vector<std::string> sent;
};

TEST(FillSramDefault, ReportsTwoMinutesOnlyToAnExistingWindow) {
  // A refused RESET leaves no events, since the count starts after it. A refused fill still shows
  // the whole count and the closing range. With no window from the start there are no sleeps at
  // all, whereas a window lost halfway does not shorten the wait.
  const FillCase cases[] = {
      {"with a window",
       true,
       -1,
       {"ODU> ", "ODU> "},
       0,
       FillEvents(119, true),
       {"RESET", "FILLSRAMDEFAULT"}},
      {"without a window",
       false,
       -1,
       {"ODU> ", "ODU> "},
       0,
       {},
       {"RESET", "FILLSRAMDEFAULT"}},
      {"window gone halfway",
       true,
       60,
       {"ODU> ", "ODU> "},
       0,
       FillEvents(60, false),
       {"RESET", "FILLSRAMDEFAULT"}},
      {"reset refused",
       true,
       -1,
       {"! 1: bad\r\nODU> "},
       err::kBadCommand,
       {},
       {"RESET"}},
      {"fill refused",
       true,
       -1,
       {"ODU> ", "! 3: data\r\nODU> "},
       err::kInvalidData,
       FillEvents(119, true),
       {"RESET", "FILLSRAMDEFAULT"}},
      {"no reply to the fill",
       false,
       -1,
       {"ODU> "},
       err::kTimeout,
       {},
       {"RESET", "FILLSRAMDEFAULT"}},
  };
  for (const FillCase& c : cases) {
    Events events;
    Fakes fakes(&events);
    ScriptedConnection unit(c.replies);
    ProgressWindow window(&events);
    window.onMessage = [&](const std::string& event) {
      // With destroyAt at -1 this compares against "pos -1", which the fill does not send, so the
      // window survives.
      if (event == Pos(c.destroyAt)) window.Destroy();
    };
    EXPECT_EQ(
        unit.FillSramDefault(c.window ? window.handle() : nullptr, kMessage),
        c.result)
        << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(unit.sent, c.sent) << c.name;
  }
}

// A window procedure that calls back into the library on the same handle
// while the operation runs: refused with 170, and nothing breaks.
TEST(UpdateFirmwareExport, RefusesReentryFromTheWindowProcedure) {
  TempFolder folder("fwxfer");
  const std::string image = folder.Write("valid.bin", ValidImage());
  // The asterisk selects the default fill, so both long operations are run through the same
  // export.
  for (const char* file : {image.c_str(), "*"}) {
    Events events;
    Fakes fakes(&events);
    const bool fill = std::string(file) == "*";
    ConnectedUnit connected(fill ? std::vector<std::string>{"ODU> ", "ODU> "}
                                 : std::vector<std::string>{
                                       "Password: ", "Writing (50%)\r\nODU> "});
    const int32_t handle = Handles().LowestFree();
    ASSERT_NE(handle, 0);
    // Taken before the table receives ownership; later it shows that the slot still holds the same
    // connection.
    ScriptedConnection* unit = connected.unit.get();
    Handles().Put(handle, std::move(connected.unit));

    std::vector<Result> reentries;
    ProgressWindow window(&events);
    window.onMessage = [&](const std::string&) {
      reentries.push_back(odu_Close(handle));
      reentries.push_back(odu_UpdateFirmware(handle, "*", nullptr, 0));
    };
    EXPECT_EQ(odu_UpdateFirmware(handle, file, window.handle(), kMessage), 0u)
        << file;
    // Without this, the loop below would pass even if no message had arrived and no call had been
    // tried.
    EXPECT_FALSE(reentries.empty()) << file;
    for (Result r : reentries) EXPECT_EQ(r, err::kBusy) << file;
    EXPECT_EQ(Handles().Lookup(handle), unit) << file;
    // The refusal ends with the operation: the same close that gave busy from inside the callback
    // now succeeds and empties the slot.
    EXPECT_EQ(odu_Close(handle), 0u) << file;
    EXPECT_EQ(Handles().Lookup(handle), nullptr) << file;
  }
}

// Over a real socket: the unit is silent for longer than the ordinary bound
// while it installs or fills, and the password stays out of the transcript.
TEST(FirmwareOverTheNetwork, WaitsTheLongBoundAndMasksThePassword) {
  using P = LoopbackPeer;
  TempFolder folder("fwxfer");
  const std::string image = folder.Write("valid.bin", ValidImage());
  const std::string trace = folder.path() + "/trace.txt";
  // Each pause of 300 ms exceeds the ordinary bound of 100 ms and stays well under the long one of
  // 5000 ms, so a wait that used the ordinary bound would time out.
  struct {
    const char* file;
    std::vector<P::Step> script;
  } cases[] = {
      {image.c_str(),
       {P::Await("DLFIRM\n"), P::Send("DLFIRM\r\n"), P::Pause(300),
        P::Send("Password: "), P::Await("fw-pass-9\n"),
        P::Send("fw-pass-9\r\n"), P::Pause(300),
        P::Send("Writing (50%)\r\nODU> ")}},
      {"*",
       {P::Await("RESET\n"), P::Send("RESET\r\n"), P::Pause(300),
        P::Send("ODU> "), P::Await("FILLSRAMDEFAULT\n"),
        P::Send("FILLSRAMDEFAULT\r\n"), P::Pause(300), P::Send("ODU> ")}},
  };
  for (auto& c : cases) {
    // Both rounds use the same path, so the first round's transcript must not be read as the
    // second's.
    std::remove(trace.c_str());
    Fakes fakes;
    fakes.environment.Set("ODU_TIMEOUT_MS", "100")
        .Set("ODU_LONG_TIMEOUT_MS", "5000")
        .Set("ODU_TRACE", trace)
        .Set("ODU_FIRMWARE_PASSWORD", "fw-pass-9");
    LoopbackPeer peer(c.script);
    {
      // The unit lives in this inner block and is destroyed before the transcript is read.
      testing::ConnectionParts os;
      COduNet unit(os.settings(), os.services, os.traces);
      ASSERT_EQ(unit.link().Connect("127.0.0.1", peer.port(), 2000), 0u);
      const Result r = std::string(c.file) == "*"
                           ? unit.FillSramDefault(nullptr, kMessage)
                           : unit.UpdateFirmware(c.file, nullptr, kMessage);
      EXPECT_EQ(r, 0u) << c.file;
    }
    // The unit's FTP server confirms the stored image once it is written:
    // its replies get the long bound, a stalled data connection the short.
    if (std::string(c.file) != "*") {
      const auto requests = fakes.ftp.requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].replyTimeoutMs, 5000);
      EXPECT_EQ(requests[0].dataTimeoutMs, 100);
    }
    EXPECT_EQ(peer.MissedAwait(), "") << c.file;
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    // Finding the prompt proves that a transcript was written; otherwise the absence of the
    // password would prove nothing. The peer echoes the password, so it must be masked in received
    // text as well as in sent text.
    EXPECT_NE(text.str().find("ODU> "), std::string::npos) << c.file;
    EXPECT_EQ(text.str().find("fw-pass-9"), std::string::npos) << c.file;
  }
}

}  // namespace
}  // namespace rv4410
