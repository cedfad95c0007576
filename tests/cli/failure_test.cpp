// Exit status and the message on stderr when a run fails: the library's
// code, name and meaning from its table (status 1), or a command line that
// cannot be used (status 2). Nothing goes to stdout either way.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_fixture.h"
#include "cli/firmware_image.h"

namespace odu::testing {
namespace {

// A loopback port held bound but never listened on: connecting is refused,
// and nobody else can take the port while the test runs.
class RefusingPort {
 public:
  // The port field stays 0, so bind lets the kernel pick a free port, and getsockname then reads
  // back which one it chose. The order matters: before the bind there is no number to read.
  RefusingPort() {
    // Close-on-exec keeps the descriptor out of programs the test starts, so the port's hold ends
    // with this object and not with a child.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // The socket address carries the port in network byte order; it is kept in host order so that
    // port() prints the number a command line takes.
    port_ = ntohs(addr.sin_port);
  }
  // Closing gives the port back to the system, so the object has to outlive the runs that are
  // meant to be refused.
  ~RefusingPort() { ::close(fd_); }
  std::string port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

struct LibraryFailureCase {
  const char* name;
  std::vector<std::string> args;
  // Odu puts its own ODU_PASSWORD entry in front of these, so the wrong-password case counts on
  // the later entry for the same name winning.
  EnvChanges env;
  std::string stderrText;  // "": only that there is one
};

class Failures : public OduCli {};

// Expected messages are compared whole: a first line saying what was being done, then the code,
// its name and its meaning. A change to the wording of the result table therefore shows up here
// too.
TEST_F(Failures, LibraryCodesExitOneWithCodeNameAndMeaning) {
  RefusingPort refusing;
  const std::string badImage = dir_ / "bad.bin";
  // Its first bytes are not MOLV, and that is the rule the expected message names in parentheses.
  WriteFile(badImage, std::string(300, 'x'));
  const std::string otherUnit = dir_ / "other-unit.json";
  // Slot and time are ordinary values, so the foreign unit name is what the run has to object to.
  // The state files in the next test carry RV000001 and get past this point.
  WriteFile(otherUnit, R"({"unit": "RV999999", "slot": 3, "time": 0})");
  const std::vector<LibraryFailureCase> cases = {
      {"wrong password",
       {"status"},
       {{"ODU_PASSWORD", "wrong"}},
       "odu: logging in to 127.0.0.1 port " + std::to_string(port()) +
           " failed\n"
           "86 ERROR_INVALID_PASSWORD: the unit rejected the console "
           "password\n"},
      {"refused connection",
       {"--port", refusing.port(), "status"},
       {},
       "odu: connecting to 127.0.0.1 port " + refusing.port() +
           " failed\n"
           "10061 WSAECONNREFUSED: the unit refused the connection\n"},
      {"argument the unit rejects",
       {"set", "period", "0"},
       {},
       "odu: setting the period to 0 s failed\n"
       "13 ERROR_INVALID_DATA: the unit rejected an argument, a checksum does "
       "not match, a reply was malformed, or the firmware image failed its "
       "check\n"},
      {"bad image",
       {"firmware", "check", badImage},
       {},
       "odu: checking the image " + badImage +
           " (the header does not start with MOLV) failed\n"
           "13 ERROR_INVALID_DATA: the unit rejected an argument, a checksum "
           "does "
           "not match, a reply was malformed, or the firmware image failed its "
           "check\n"},
      {"state file of another unit",
       {"log", "--new", "--state", otherUnit},
       {},
       ""},
  };
  for (const LibraryFailureCase& c : cases) {
    const OduRun run = Odu(c.args, c.env);
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
    // The state-file case leaves its text empty and asks just for some message; the others must
    // match to the last character.
    if (!c.stderrText.empty()) {
      EXPECT_EQ(run.err, c.stderrText) << c.name;
    } else {
      EXPECT_NE(run.err, "") << c.name;
    }
    EXPECT_EQ(run.out, "") << c.name;
  }
}

// Unlike the library failures, these messages are searched for a fragment, so the wording around
// it may change freely.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  EnvChanges env;
  std::string stderrPart;  // a part of the message that names the trouble
};

// The table is built first, creating its files on the way, and then run case by case. Besides
// status 2 and an empty stdout, the simulator's connection count must not move, which shows that
// the input was rejected before the unit was contacted.
TEST_F(Failures, UnusableCommandLinesExitTwoBeforeAnyConnection) {
  const std::string csv = dir_ / "broken.csv";
  WriteFile(csv,
            "slot,time,code0,code1,code2,code3,code4,code5\n"
            "0,2024-01-01 00:00:00,1,2,3\n");
  // Six calibration records as `sensors get --json` writes them, the last
  // with a zero code that 32 bits cannot hold.
  std::string records;
  // A comma goes before every record but the first, and the brackets are added when the file is
  // written. Records 0 to 4 get zero code 0; record 5 gets 1e300, which is valid JSON but far
  // beyond 32 bits.
  for (int i = 0; i < 6; ++i)
    records += std::string(i ? "," : "") + R"({"channel":)" +
               std::to_string(i) +
               R"(,"reserved":0,"adjustTime":0,"rangeLow":0,"rangeHigh":1,)"
               R"("offset":0,"gain":1,"zeroCode":)" +
               (i == 5 ? "1e300" : "0") + "}";
  const std::string sensors = dir_ / "sensors.json";
  // This unit's, but with numbers that 32 bits cannot hold: wrapped, the
  // first would name slot 5.
  const std::string wideSlot = dir_ / "wide-slot.json";
  // 4294967301 is 4294967296 + 5, that is 2^32 + 5. The unit name matches, so the slot's range is
  // what decides.
  WriteFile(wideSlot, R"({"unit": "RV000001", "slot": 4294967301, "time": 0})");
  const std::string wideTime = dir_ / "wide-time.json";
  // Slot 3 is in range here, which leaves the time as the one value to reject.
  WriteFile(wideTime, R"({"unit": "RV000001", "slot": 3, "time": 1e300})");
  WriteFile(sensors, "[" + records + "]");
  // Password files that would hold the tool up or fill its memory.
  const std::string pipe = dir_ / "password.fifo";
  ::mkfifo(pipe.c_str(), 0600);
  const std::string endless = dir_ / "endless.password";
  // 4096 characters fill the first 4 KiB exactly, so the line end is byte 4097, the first one past
  // the bound.
  WriteFile(endless, std::string(4096, 'x') + "\n");
  // Each kind of file one byte over its bound (sparse: nothing written).
  const auto oversized = [&](const std::string& name, off_t bound) {
    const std::string path = dir_ / name;
    // truncate works on an existing file, so an empty one is made first and then stretched. A
    // bound of 64 * 1024 gives 65537 bytes.
    WriteFile(path, "");
    EXPECT_EQ(::truncate(path.c_str(), bound + 1), 0) << path;
    return path;
  };
  constexpr off_t kMiB = 1024 * 1024;
  // Made ahead of the table because its path is needed twice, as the argument and inside the
  // expected message.
  const std::string units = oversized("units.toml", kMiB);
  const std::vector<UsageCase> cases = {
      {"unknown option", {"--frobnicate", "status"}, {}, "frobnicate"},
      {"password on the command line",
       {"--password", "secret", "status"},
       {},
       "--password"},
      {"no command", {}, {}, "needs a command"},
      {"group without its command", {"sensors"}, {}, "odu sensors needs"},
      {"unknown command", {"launch"}, {}, "launch"},
      {"not a number", {"set", "period", "soon"}, {}, "soon"},
      {"not a mode", {"set", "mode", "X"}, {}, "X"},
      {"missing argument", {"set", "ntp"}, {}, "server"},
      {"start without count", {"log", "--start", "5"}, {}, "--count"},
      {"two formats", {"log", "--csv", "--json"}, {}, "--json"},
      {"slot outside the ring",
       {"log", "--start", "15000", "--count", "1"},
       {},
       "--start"},
      {"not a time", {"set", "time", "yesterday"}, {}, "yesterday"},
      {"not an address",
       {"set", "ip", "10.0.0.300", "255.0.0.0", "10.0.0.1"},
       {},
       "10.0.0.300"},
      {"text and file", {"text", "set", "a", "--file", csv}, {}, "--file"},
      {"wrong number of values",
       {"sensors", "adjust", "1", "1", "2"},
       {},
       "5 values"},
      {"no password anywhere",
       {"status"},
       {{"ODU_PASSWORD", ""}},
       "no console password"},
      {"missing password file",
       {"--password-file", dir_ / "none", "status"},
       {},
       "password file"},
      {"password file that is a pipe",
       {"--password-file", pipe, "status"},
       {},
       "password.fifo: it is a pipe, not a regular file"},
      {"password file that is a device",
       {"--password-file", "/dev/zero", "status"},
       {},
       "/dev/zero: it is a device"},
      {"password file that is a folder",
       {"--password-file", dir_.path(), "status"},
       {},
       "it is a folder"},
      {"units file over its bound",
       {"--config", units, "-u", "lab", "status"},
       {},
       "the units file " + units + " is larger than 1 MiB"},
      {"state file over its bound",
       {"log", "--new", "--state", oversized("big.state", 64 * 1024)},
       {},
       "big.state is larger than 64 KiB"},
      {"state file that is a device",
       {"log", "--new", "--state", "/dev/zero"},
       {},
       "the state file /dev/zero: it is a device"},
      {"calibration file over its bound",
       {"convert", csv, "--sensors", oversized("big.json", kMiB)},
       {},
       "the calibration file " + dir_ / "big.json" + " is larger than 1 MiB"},
      {"CSV file over its bound",
       {"convert", oversized("big.csv", 64 * kMiB)},
       {},
       "big.csv is larger than 64 MiB"},
      {"image over its bound",
       {"firmware", "check", oversized("big.bin", 64 * kMiB)},
       {},
       "the image " + dir_ / "big.bin" + " is larger than 64 MiB"},
      {"text file that is a device",
       {"text", "set", "--file", "/dev/zero"},
       {},
       "it is a device"},
      {"password line longer than a password file holds",
       {"--password-file", endless, "status"},
       {},
       "endless.password has no line end within its first 4 KiB"},
      {"malformed CSV", {"convert", csv}, {}, "line 2"},
      {"missing image",
       {"firmware", "check", dir_ / "none.bin"},
       {},
       "none.bin: there is no such file"},
      {"missing image to install",
       {"firmware", "update", dir_ / "none.bin"},
       {},
       "none.bin"},
      {"missing calibration file",
       {"convert", csv, "--sensors", dir_ / "none.json"},
       {},
       "none.json: there is no such file"},
      {"calibration number beyond its type",
       {"convert", "--sensors", sensors, csv},
       {},
       "zeroCode 1e+300 is out of range"},
      {"state file slot beyond 32 bits",
       {"log", "--new", "--state", wideSlot},
       {},
       "slot 4294967301 is out of range"},
      {"state file time beyond 32 bits",
       {"log", "--new", "--state", wideTime},
       {},
       "time 1e+300 is out of range"},
  };
  for (const UsageCase& c : cases) {
    // The count runs on over the whole test, so it is taken afresh before each run and compared
    // with itself afterwards.
    const uint64_t before = sim().acceptedConnections();
    const OduRun run = Odu(c.args, c.env);
    EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.stderrPart), std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(sim().acceptedConnections(), before) << c.name;
  }
}

// Calls RunOdu directly, because Odu would put --host in front and neither command line could then
// be tested: one names no unit, the other names it both ways. The password is supplied so that its
// absence cannot be the reason for status 2.
TEST_F(Failures, NamesTheUnitWithExactlyOneOfHostAndUsb) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"status"}, {"--host", "127.0.0.1", "--usb", "status"}}) {
    const OduRun run = RunOdu(args, {{"ODU_PASSWORD", kPassword}});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("--host"), std::string::npos) << run.err;
  }
}

TEST_F(Failures, ABrokenImageNamesTheRuleItBreaks) {
  const std::string good = dir_ / "good.bin";
  WriteFirmwareImage(good, 40);
  // The broken images are copies of this good one with a single change, so that the message can be
  // tied to one rule.
  const std::string image = ReadFile(good);
  std::string flipped = image;
  // Flips one bit at offset 265. The length and the first 256 bytes stay as they were, which
  // leaves the checksum to notice it.
  flipped[256 + 9] ^= 0x10;
  std::string untagged = image;
  // With 4-byte words counted from 0, word 37 starts at byte 37 * 4 = 148, so this one byte spoils
  // the tag.
  untagged[148] = 'X';
  // The first image keeps 300 of the 420 bytes and is 120 short. The third swaps the first two
  // letters of MOLV for MZ and keeps its length.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {image.substr(0, 300),
       "the file holds 300 bytes; its header asks for 420"},
      {flipped, "the checksum word does not match the body"},
      {"MZ" + image.substr(2), "the header does not start with MOLV"},
      {untagged, "the header's word 37 is not ODU2"},
  };
  for (const auto& [bytes, says] : cases) {
    // Opening the stream for output empties the file first, so nothing of a previous, longer image
    // remains behind a shorter one.
    WriteFile(dir_ / "bad.bin", bytes);
    for (const char* command : {"check", "update"}) {
      const OduRun run = Odu({"--yes", "firmware", command, dir_ / "bad.bin"});
      // The same broken rule ends differently by command: check reports it as a library failure,
      // status 1, while update treats the image as unusable input, status 2.
      EXPECT_EQ(run.exitCode, std::string(command) == "check" ? 1 : 2)
          << run.err;
      EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace odu::testing

namespace odu::testing {
namespace {

class SilentUnit : public OduCli {
  // OduCli's Configure calls this hook last, so the fault is added to the usual record count and
  // fixed clock.
  void ConfigureUnit(odusim::Options& o) override {
    o.faults.silenceAfterBytes = 1;
  }
};

// The expected code is 1460, a wait that ran out, and not the 10061 of a refused connection. It
// counts as a library failure, so the status is 1.
TEST_F(SilentUnit, TimeoutOptionBoundsEachWait) {
  const OduRun run = Odu({"--timeout", "200", "status"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "odu: connecting to 127.0.0.1 port " + std::to_string(port()) +
                " failed\n1460 ERROR_TIMEOUT: the unit did not answer in "
                "time\n");
  EXPECT_EQ(run.out, "");
}

// The per-wait bound of 60000 is set far too high to end the run first, so the 0.3 s limit must.
// Status 3 keeps this apart from library failures (1) and unusable command lines (2).
TEST_F(SilentUnit, MaxTimeBoundsTheWholeRunWithItsOwnStatus) {
  const OduRun run = Odu({"--timeout", "60000", "--max-time", "0.3", "status"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("--max-time 0.3 s ran out"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
}

// Needs no simulator, hence TEST without a fixture. RunOdu is called directly because Odu would
// add --host, which is refused together with --usb.
TEST(SerialFailures, NameTheDeviceOrTheIdsSearched) {
  struct Case {
    EnvChanges env;
    std::string says;
  };
  // The second text joins the vendor id from the environment with the fixed product id 0x0028 and
  // interface 0 of usb_unit.h. It holds as long as no such device is attached to the machine
  // running the test.
  const std::vector<Case> cases = {
      {{{"ODU_SERIAL_PORT", "/nonexistent/ttyUSB9"}},
       "odu: connecting to the serial port /nonexistent/ttyUSB9 failed\n"},
      {{{"ODU_SERIAL_PORT", ""}, {"ODU_USB_VENDOR_ID", "f00d"}},
       "searched for USB id f00d:0028, interface 00"},
  };
  for (const Case& c : cases) {
    EnvChanges env = c.env;
    // Without a password the run could stop with status 2 before trying the port, and the status 1
    // expected below would not be reached.
    env.push_back({"ODU_PASSWORD", kPassword});
    const OduRun run = RunOdu({"--usb", "status"}, env);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace odu::testing
