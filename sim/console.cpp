#include "sim/console.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/calendar.h"
#include "base/text.h"
#include "firmware/image_check.h"

namespace odusim {

namespace {

constexpr char kLoginPrompt[] = "molva login: ";
constexpr char kPasswordPrompt[] = "PASSWORD\t: ";
constexpr char kRefusal[] = "Incorrect Password. Please try again\r\n";
constexpr char kPrompt[] = "ODU> ";
// Refusals start with '!', a byte that the junk made in Spoil leaves out, so junk cannot be taken
// for a refusal.
constexpr char kBadCommand[] = "! 1: unknown command\r\n";
constexpr char kBadArgument[] = "! 3: bad argument\r\n";
constexpr uint8_t IAC = 255, SB = 250, WILL = 251, WONT = 252, DO = 253,
                  DONT = 254, SE = 240;

// The cast to unsigned char matters: toupper is undefined for a negative char, which bytes above
// 127 can be.
std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Arguments split at commas and white space.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    // Runs of separators count as one, so "1,,2" and "1, 2" both give two tokens and an empty
    // argument cannot be expressed.
    if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// Takes plain decimal digits, with no sign or blank. The limit of ten characters keeps the sum far
// inside 64 bits, so the range test after the loop is reliable: "4294967295" passes and
// "4294967296" is refused. *value is written on success alone.
bool ParseUnsigned(const std::string& t, uint32_t* value) {
  if (t.empty() || t.size() > 10) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// The sign is stripped and the rest must pass ParseUnsigned, so "-" alone and "+-5" are refused.
// The magnitude may use all 32 bits, hence the 64-bit result.
bool ParseSigned(const std::string& t, int64_t* value) {
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  uint32_t magnitude = 0;
  if (!ParseUnsigned(t.substr(i), &magnitude)) return false;
  *value = t[0] == '-' ? -static_cast<int64_t>(magnitude) : magnitude;
  return true;
}

// Eight hex digits fill 32 bits, so nothing longer is taken. A "0x" prefix fails the digit test.
// The text is checked in full before it is converted.
bool ParseHexWord(const std::string& t, uint32_t* value) {
  if (t.empty() || t.size() > 8) return false;
  for (char c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  *value = rv4410::ParseHex(t.c_str());
  return true;
}

// inet_pton wants all four decimal parts, so a short form such as "10.1" is refused. SETIP uses
// this for the subnet mask too, which is therefore checked for its dotted form alone.
bool ValidAddress(const std::string& t) {
  in_addr a;
  return inet_pton(AF_INET, t.c_str(), &a) == 1;
}

// "2024.03.05" and "07:08:09" (points, hyphens or slashes in the date).
bool ParseDateTime(const std::string& date, const std::string& time,
                   int64_t* seconds) {
  int y, mo, d, h, mi, s;
  char a, b, c, e;
  // A sixth conversion that succeeds means text follows the last number. Requiring exactly 5 thus
  // refuses both short input and trailing characters.
  char tail;
  if (std::sscanf(date.c_str(), "%d%c%d%c%d%c", &y, &a, &mo, &b, &d, &tail) !=
      5)
    return false;
  if (!std::strchr(".-/", a) || a != b) return false;
  if (std::sscanf(time.c_str(), "%d%c%d%c%d%c", &h, &c, &mi, &e, &s, &tail) !=
      5)
    return false;
  if (c != ':' || e != ':') return false;
  // February has 29 here; the leap year test below refuses the day where it does not exist, as in
  // 2023.02.29. The month is range-checked before it indexes the table.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1970 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] ||
      h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
    return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return false;
  *seconds = rv4410::SecondsFromCivil(y, mo, d, h, mi, s);
  return true;
}

// The part that MEASURE and LOG lines have in common: the time, then six codes in hex. LOG adds
// the slot number and both add the line end themselves.
std::string RecordText(const LogRecord& r) {
  const rv4410::CivilTime t = rv4410::CivilFromSeconds(r.time);
  char text[96];
  std::snprintf(text, sizeof text,
                "%04d-%02d-%02d %02d:%02d:%02d %04x %04x %04x %04x %04x %04x",
                static_cast<int>(t.year), t.month, t.day, t.hour, t.minute,
                t.second, r.code[0], r.code[1], r.code[2], r.code[3], r.code[4],
                r.code[5]);
  return text;
}

// Command builds the password line with this same function to find it in the STATUS text, so the
// layout may change here but must not be written out by hand elsewhere.
std::string Pair(const char* key, const std::string& value) {
  return std::string(key) + "\t\t: " + value + "\r\n";
}

// Wraps a text as a reply of one chunk, with no pause and the connection left open.
Reply Text(std::string data) {
  Reply r;
  r.push_back(Chunk{std::move(data)});
  return r;
}

}  // namespace

std::string OpeningNegotiation() {
  const uint8_t bytes[] = {IAC, DO,  24, IAC, WILL, 1,   IAC, WILL,
                           3,   IAC, SB, 24,  1,    IAC, SE};
  // The length is passed explicitly because the array has no terminating NUL.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Cycles through the ten kinds: a count of 12 gives each once and then the first two again. A
// count of zero or less gives an empty string.
std::string NegotiationStorm(int count) {
  static const std::string kinds[] = {
      std::string("\xff\xfb\x01", 3),
      std::string("\xff\xfd\x03", 3),
      std::string("\xff\xfd\x18", 3),
      std::string("\xff\xfa\x18\x01\xff\xf0", 6),
      std::string("\xff\xfd\x1f", 3),
      std::string("\xff\xfb\x1f", 3),
      std::string("\xff\xfe\x05", 3),
      std::string("\xff\xf1", 2),
      std::string("\xff\xfd\x01", 3),
      std::string("\xff\xfc\x03", 3),
  };
  std::string out;
  for (int i = 0; i < count; ++i) out += kinds[i % 10];
  return out;
}

// Telnet starts at kAwaitUser because Greeting already shows the login prompt. The three pointers
// are kept and not freed here, so what they point to must outlive the console.
Console::Console(Kind kind, SharedUnit* unit, const Options* options,
                 FaultBudget* budget)
    : kind_(kind),
      unit_(unit),
      options_(options),
      budget_(budget),
      state_(kind == Kind::kTelnet  ? State::kAwaitUser
             : options->serialShell ? State::kShell
                                    : State::kIdle) {}

Reply Console::Greeting() {
  if (kind_ == Kind::kSerial) return {};
  // Every negotiation byte goes before the CR LF of the one banner line:
  // the client discards exactly one line and then needs the login prompt.
  std::string data =
      OpeningNegotiation() +
      NegotiationStorm(options_->faults.telnetStormBeforeBanner) +
      "Welcome to MOLVA\r\n" + kLoginPrompt;
  return Text(std::move(data));
}

bool Console::ExpectsSecret() const {
  return state_ == State::kAwaitPassword || state_ == State::kFirmwarePassword;
}

// Whether a line, trimmed at its start as Command trims it, is the PASSWORD
// command: Command ends the name at a blank or a tab.
bool Console::IsPasswordCommand(const std::string& trimmed) {
  // The character after the name is checked so that a longer word such as "PASSWORDS" is not taken
  // for the command. The size test comes first and guards the index.
  return Upper(trimmed.substr(0, 8)) == "PASSWORD" &&
         (trimmed.size() == 8 || trimmed[8] == ' ' || trimmed[8] == '\t');
}

// For the PASSWORD command the name stays as typed and the mask has a fixed length, so "password
// abc" is shown as "password ****" and the length of the secret is not given away.
std::string Console::TraceLine(const std::string& line) const {
  if (ExpectsSecret()) return "****";
  if (state_ == State::kConsole) {
    std::string trimmed = rv4410::Trim(line);
    if (IsPasswordCommand(trimmed)) return trimmed.substr(0, 8) + " ****";
  }
  return line;
}

bool Console::SecretTyped(const std::string& partial) const {
  if (ExpectsSecret()) return true;
  if (state_ != State::kConsole) return false;
  // Trimmed at the start as Command trims it; the mark keeps the end, where
  // the blank after the name may just have been typed.
  const std::string typed = rv4410::Trim(partial + ".");
  // With the mark added, "PASSWORD" and one blank make 10 characters, so that blank is still
  // echoed. The first character of the password makes 11 and is masked.
  return typed.size() > 10 && IsPasswordCommand(typed);
}

Reply Console::LoginPrompt() {
  state_ = State::kAwaitUser;
  return Text(kLoginPrompt);
}

Reply Console::CheckPassword(const std::string& line) {
  bool ok;
  {
    std::lock_guard<std::mutex> lock(unit_->mutex);
    ok = userOk_ && line == unit_->state.settings.password;
  }
  if (!ok) {
    if (kind_ == Kind::kSerial) {
      state_ = State::kIdle;
      return Text(kRefusal);
    }
    state_ = State::kAwaitUser;
    return Text(std::string(kRefusal) + kLoginPrompt);
  }
  state_ = State::kConsole;
  if (kind_ == Kind::kTelnet) return Text(std::string("\r\n") + kPrompt);
  std::lock_guard<std::mutex> lock(unit_->mutex);
  return Text(Pair("Model", kModel) + Pair("Version", unit_->state.version) +
              Pair("Serial", unit_->state.serial) + "\r\n" + kPrompt);
}

Reply Console::OnLine(const std::string& line) {
  switch (state_) {
    case State::kIdle:
      return LoginPrompt();
    case State::kShell:
      if (rv4410::Trim(line) == "exit") return LoginPrompt();
      if (rv4410::Trim(line).empty()) return Text("# ");
      return Text("sh: " + rv4410::Trim(line) + ": not found\r\n# ");
    case State::kAwaitUser:
      if (line.empty()) return Text(kLoginPrompt);
      // A wrong user is asked for a password all the same, so that the
      // refusal tells nothing about which of the two was wrong.
      userOk_ = line == "odu";
      state_ = State::kAwaitPassword;
      return Text(kPasswordPrompt);
    case State::kAwaitPassword:
      return CheckPassword(line);
    case State::kFirmwarePassword: {
      Reply r = Firmware(line);
      Spoil(&r);
      return r;
    }
    case State::kConsole: {
      Reply r = Command(line);
      if (state_ == State::kConsole) Spoil(&r);
      return r;
    }
    case State::kClosed:
      return {};
  }
  return {};
}

namespace {

// One command line taken apart, for its handler; the unit is locked.
struct Call {
  UnitState& s;
  const std::string& name;
  const std::string& rest;  // all after the name, trimmed
  const std::vector<std::string>& args;
};

}  // namespace

struct Console::Commands {
  enum Flags : unsigned {
    kLogin = 1,        // only after the login dialogue
    kLong = 2,         // the prompt comes after the slow-long-op pause
    kNoArguments = 4,  // anything after the name is a bad argument
  };
  using Handler = Reply (*)(Console&, const Call&);
  struct Row {
    const char* name;
    unsigned flags;
    Handler run;
  };
  static const Row kTable[];

  static const Row* Find(const std::string& name);

  static Reply Bad() { return Text(std::string(kBadArgument) + kPrompt); }
  static Reply Changed(Console& c) {
    c.unit_->dirty = true;
    return Text(kPrompt);
  }

  static Reply Status(Console& c, const Call& call) {
    Chunk chunk{c.Status() + kPrompt};
    // The transcript never shows the console password.
    chunk.traceText = chunk.data;
    const std::string shown = Pair("Password", call.s.settings.password);
    size_t at = chunk.traceText.find(shown);
    if (at != std::string::npos)
      chunk.traceText.replace(at, shown.size(), Pair("Password", "****"));
    Reply r;
    r.push_back(std::move(chunk));
    return r;
  }

  static Reply Log(Console& c, const Call& call) {
    const auto& args = call.args;
    uint32_t start, count;
    if (args.size() != 2 || !ParseUnsigned(args[0], &start) ||
        !ParseUnsigned(args[1], &count) || start >= kLogRingSize)
      return Bad();
    return c.LogLines(start, count, kPrompt);
  }

  static Reply Measure(Console& c, const Call&) {
    LogRecord r =
        MakeMeasurement(c.unit_->state.seed, (1ull << 48) + c.measureCount_++,
                        c.unit_->UnitNow());
    return Text(RecordText(r) + "\r\n" + kPrompt);
  }

  // APM a reads one word, APM a, v writes it.
  static Reply Apm(Console& c, const Call& call) {
    const auto& args = call.args;
    uint32_t address, value;
    if (args.empty() || args.size() > 2 || !ParseHexWord(args[0], &address) ||
        address >= kMemoryWords)
      return Bad();
    if (args.size() == 1) {
      char text[32];
      std::snprintf(text, sizeof text, "%x: %08x\r\n", address,
                    call.s.words[address]);
      return Text(text + std::string(kPrompt));
    }
    if (!ParseHexWord(args[1], &value)) return Bad();
    call.s.words[address] = value;
    return Changed(c);
  }

  // 128 words from the address, eight to a line.
  static Reply Apb(Console&, const Call& call) {
    uint32_t address;
    if (call.args.size() != 1 || !ParseHexWord(call.args[0], &address) ||
        address >= kMemoryWords)
      return Bad();
    std::string out;
    for (uint32_t a = address; a < address + 128 && a < kMemoryWords; a += 8) {
      char text[16];
      std::snprintf(text, sizeof text, "%x:", a);
      out += text;
      for (uint32_t k = a; k < a + 8 && k < kMemoryWords; ++k) {
        std::snprintf(text, sizeof text, " %08x", call.s.words[k]);
        out += text;
      }
      out += "\r\n";
    }
    return Text(out + kPrompt);
  }

  static Reply SetIp(Console& c, const Call& call) {
    const auto& args = call.args;
    uint32_t dhcp;
    if (args.size() != 4 || !ValidAddress(args[0]) || !ValidAddress(args[1]) ||
        !ValidAddress(args[2]) || !ParseUnsigned(args[3], &dhcp))
      return Bad();
    UnitSettings& st = call.s.settings;
    st.ipAddress = args[0];
    st.subnetMask = args[1];
    st.defaultGateway = args[2];
    st.dhcp = dhcp != 0;
    return Changed(c);
  }

  static Reply Password(Console& c, const Call& call) {
    // The STATUS field holds 64 characters; an empty password would open
    // the console to anyone.
    if (call.rest.empty() || call.rest.size() > 63) return Bad();
    call.s.settings.password = call.rest;
    return Changed(c);
  }

  static Reply Ntp(Console& c, const Call& call) {
    if (call.rest.empty() || call.rest.size() > 191 || call.args.size() != 1)
      return Bad();
    call.s.settings.ntpServer = call.rest;
    return Changed(c);
  }

  static Reply Period(Console& c, const Call& call) {
    uint32_t period;
    if (call.args.size() != 1 || !ParseUnsigned(call.args[0], &period) ||
        period == 0 || period > INT32_MAX)
      return Bad();
    call.s.settings.period = period;
    if (call.s.started) call.s.nextRecordTime = c.unit_->UnitNow() + period;
    return Changed(c);
  }

  // The one argument of MODE, PFAIL and FAN: a letter of `allowed`, in
  // either case.
  static bool Letter(const Call& call, const char* allowed, char* letter) {
    if (call.args.size() != 1 || call.args[0].size() != 1) return false;
    *letter = static_cast<char>(
        std::toupper(static_cast<unsigned char>(call.args[0][0])));
    return std::strchr(allowed, *letter) != nullptr;
  }

  static Reply Mode(Console& c, const Call& call) {
    char letter;
    if (!Letter(call, "LS", &letter)) return Bad();
    call.s.settings.modeLoop = letter == 'L';
    return Changed(c);
  }

  static Reply Pfail(Console& c, const Call& call) {
    char letter;
    if (!Letter(call, "CH", &letter)) return Bad();
    call.s.settings.pfailContinue = letter == 'C';
    return Changed(c);
  }

  static Reply Fan(Console& c, const Call& call) {
    char letter;
    if (!Letter(call, "HRA", &letter)) return Bad();
    call.s.settings.fan = letter;
    return Changed(c);
  }

  static Reply Date(Console& c, const Call& call) {
    int64_t when;
    if (call.args.size() != 2 ||
        !ParseDateTime(call.args[0], call.args[1], &when))
      return Bad();
    call.s.clockOffset = when - c.unit_->HostNow();
    if (call.s.started) call.s.nextRecordTime = when + call.s.settings.period;
    return Changed(c);
  }

  static Reply Start(Console& c, const Call& call) {
    if (call.args.size() != 1) return Bad();
    UnitState& s = call.s;
    const int64_t now = c.unit_->UnitNow();
    const int64_t period = s.settings.period;
    if (Upper(call.args[0]) == "NOW") {
      s.nextRecordTime = now;
    } else {
      // Records fall on whole periods of the host's local time; the offset
      // is UTC minus local time, in seconds.
      int64_t offset;
      if (!ParseSigned(call.args[0], &offset) || offset < -86400 ||
          offset > 86400)
        return Bad();
      int64_t local = now - offset;
      int64_t next = (local / period + 1) * period;
      s.nextRecordTime = next + offset;
    }
    s.started = true;
    TickLogging(&s, now);
    return Changed(c);
  }

  static Reply Stop(Console& c, const Call& call) {
    call.s.started = false;
    return Changed(c);
  }

  static Reply Reboot(Console& c, const Call&) {
    // The unit restarts: this session ends, the state stays.
    if (c.kind_ == Kind::kTelnet) return c.EndTelnetSession();
    c.state_ = State::kIdle;
    return {};
  }

  static Reply Factory(Console& c, const Call& call) {
    call.s.settings = c.unit_->factorySettings;
    FillDefaultWords(&call.s.words);
    call.s.started = false;
    return Changed(c);
  }

  static Reply Reset(Console& c, const Call& call) {
    UnitState& s = call.s;
    s.started = false;
    s.head = s.tail = s.count = 0;
    return Changed(c);
  }

  static Reply FlashBackup(Console& c, const Call& call) {
    UnitState& s = call.s;
    s.flashWords = s.words;
    s.flashSettings = s.settings;
    s.hasFlash = true;
    return Changed(c);
  }

  // Without a backup the flash holds what the unit left the factory with.
  static Reply FlashRestore(Console& c, const Call& call) {
    UnitState& s = call.s;
    if (s.hasFlash) {
      s.words = s.flashWords;
      s.settings = s.flashSettings;
    } else {
      FillDefaultWords(&s.words);
      s.settings = c.unit_->factorySettings;
    }
    return Changed(c);
  }

  static Reply FillDefaults(Console& c, const Call& call) {
    FillDefaultWords(&call.s.words);
    return Changed(c);
  }

  // The install's pause is spread over its progress lines, not the prompt.
  static Reply Dlfirm(Console& c, const Call&) {
    c.state_ = State::kFirmwarePassword;
    return Text("Password: ");
  }

  static Reply Logout(Console& c, const Call&) {
    if (c.kind_ == Kind::kTelnet) return c.EndTelnetSession();
    return c.LoginPrompt();
  }
};

const Console::Commands::Row Console::Commands::kTable[] = {
    {"STATUS", kLogin | kNoArguments, Status},
    {"LOG", kLogin, Log},
    {"MEASURE", kLogin | kNoArguments, Measure},
    {"APM", kLogin, Apm},
    {"APB", kLogin, Apb},
    {"SETIP", kLogin, SetIp},
    {"PASSWORD", kLogin, Password},
    {"NTP", kLogin, Ntp},
    {"PERIOD", kLogin, Period},
    {"MODE", kLogin, Mode},
    {"PFAIL", kLogin, Pfail},
    {"FAN", kLogin, Fan},
    {"DATE", kLogin, Date},
    {"START", kLogin, Start},
    {"STOP", kLogin | kNoArguments, Stop},
    {"REBOOT", kLogin | kNoArguments, Reboot},
    {"FACTORY", kLogin | kNoArguments | kLong, Factory},
    {"RESET", kLogin | kNoArguments | kLong, Reset},
    {"FBACKUP", kLogin | kNoArguments | kLong, FlashBackup},
    {"FRESTORE", kLogin | kNoArguments | kLong, FlashRestore},
    {"FILLSRAMDEFAULT", kLogin | kNoArguments | kLong, FillDefaults},
    {"DLFIRM", kLogin | kNoArguments, Dlfirm},
    {"LOGOUT", kLogin | kNoArguments, Logout},
};

const Console::Commands::Row* Console::Commands::Find(const std::string& name) {
  for (const Row& row : kTable)
    if (name == row.name) return &row;
  return nullptr;
}

Reply Console::Command(const std::string& raw) {
  const std::string line = rv4410::Trim(raw);
  if (line.empty()) return Text(kPrompt);
  const size_t blank = line.find_first_of(" \t");
  const std::string name = Upper(line.substr(0, blank));
  const std::string rest =
      blank == std::string::npos ? "" : rv4410::Trim(line.substr(blank));
  const std::vector<std::string> args = Tokens(rest);

  std::lock_guard<std::mutex> lock(unit_->mutex);
  TickLogging(&unit_->state, unit_->UnitNow());
  const Commands::Row* row = Commands::Find(name);
  if (!row || ((row->flags & Commands::kLogin) && !loggedIn()))
    return Text(std::string(kBadCommand) + kPrompt);
  if ((row->flags & Commands::kNoArguments) && !args.empty())
    return Commands::Bad();
  Reply reply = row->run(*this, Call{unit_->state, name, rest, args});
  if (row->flags & Commands::kLong)
    reply.front().delayMs = options_->faults.slowLongOpSeconds * 1000;
  return reply;
}

// Needs the unit's mutex held by the caller. The text contains the password in plain, and Command
// masks it in the transcript copy.
std::string Console::Status() {
  const UnitState& s = unit_->state;
  const UnitSettings& st = s.settings;
  const int64_t now = unit_->UnitNow();
  const rv4410::CivilTime t = rv4410::CivilFromSeconds(now);
  char date[32], time[32];
  std::snprintf(date, sizeof date, "%04d.%02d.%02d", static_cast<int>(t.year),
                t.month, t.day);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute,
                t.second);
  // A record that is already due shows as 0, not as a negative wait; so does a stopped unit.
  const int64_t next =
      s.started ? std::max<int64_t>(0, s.nextRecordTime - now) : 0;
  const char* fan = st.fan == 'H'   ? "High"
                    : st.fan == 'R' ? "Regulated"
                                    : "Auto";
  return Pair("Model", kModel) + Pair("Version", s.version) +
         Pair("Serial", s.serial) + Pair("MAC Address", s.macAddress) +
         Pair("IP Address", st.ipAddress) + Pair("Subnet Mask", st.subnetMask) +
         Pair("Default Gateway", st.defaultGateway) +
         Pair("DHCP", st.dhcp ? "Valid" : "Invalid") +
         Pair("Password", st.password) + Pair("NTP Server", st.ntpServer) +
         Pair("Measurement", s.started ? "Started" : "Stopped") +
         Pair("Count", std::to_string(s.count)) +
         Pair("Head", std::to_string(s.head)) +
         Pair("Tail", std::to_string(s.tail)) +
         Pair("Period", std::to_string(st.period)) +
         Pair("Mode", st.modeLoop ? "Loop" : "Stop when full") +
         Pair("Pfail", st.pfailContinue ? "Continue" : "Halt") +
         Pair("Fan", fan) + Pair("Next", std::to_string(next)) +
         Pair("Date (GMT)", date) + Pair("Time (GMT)", time);
}

// The unit drops the connection; its state stays.
Reply Console::EndTelnetSession() {
  // Lines that still arrive after this get an empty reply.
  state_ = State::kClosed;
  Reply r;
  r.push_back(Chunk{"", 0, true});
  return r;
}

// Copies the wanted records while the caller holds the mutex, then formats them piece by piece as
// the transport asks. For 600 records the pieces hold 256, 256 and 88 lines, the prompt ends the
// third, and the fourth call returns false. With no records the first piece is the prompt alone.
Reply Console::LogLines(uint32_t start, uint32_t count,
                        const std::string& prompt) {
  const UnitState& s = unit_->state;
  struct Walk {
    std::vector<LogRecord> records;  // the slots asked for, as they stood
    uint32_t start = 0;
    bool spoil = false;
    size_t next = 0;
    std::string prompt;
    bool done = false;
  };
  // Shared because the callback outlives this call. Copies of the chunk share one position too, so
  // a piece taken through one copy is gone for the others.
  auto walk = std::make_shared<Walk>();
  const uint32_t n = std::min(count, s.count);
  walk->start = start;
  walk->prompt = prompt;
  // The fault is used up only by a reply that has at least one line to spoil.
  walk->spoil = n > 0 && budget_->outOfOrderLog > 0;
  if (walk->spoil) --budget_->outOfOrderLog;
  walk->records.reserve(n);
  for (uint32_t i = 0; i < n; ++i)
    walk->records.push_back(s.ring[(start + i) % kLogRingSize]);

  constexpr size_t kLinesPerPiece = 256;
  Chunk c;
  c.more = [walk](std::string* out) {
    if (walk->done) return false;
    out->clear();
    const size_t n = walk->records.size();
    const size_t end = std::min(n, walk->next + kLinesPerPiece);
    for (; walk->next < end; ++walk->next) {
      const uint32_t i = static_cast<uint32_t>(walk->next);
      const uint32_t slot = (walk->start + i) % kLogRingSize;
      // Out of order: the second line repeats the first line's slot (a
      // lone line claims the slot after its own).
      uint32_t shown = slot;
      // With a start of 10 the lines claim slots 10, 10, 12 and so on. The records themselves stay
      // correct and in order; just the printed number is wrong.
      if (walk->spoil && i == 1) shown = walk->start;
      if (walk->spoil && n == 1) shown = (slot + 1) % kLogRingSize;
      *out +=
          RecordText(walk->records[i]) + " " + std::to_string(shown) + "\r\n";
    }
    if (walk->next == n) {
      *out += walk->prompt;
      walk->done = true;
    }
    return true;
  };
  // The first piece is made at once, so data is filled before the chunk is sent and later calls
  // continue from there.
  c.more(&c.data);
  Reply r;
  r.push_back(std::move(c));
  return r;
}

// Called from OnLine without the mutex, unlike the helpers of Command, so it locks by itself, and
// just for the counter: the file checks do not hold up other sessions.
Reply Console::Firmware(const std::string& password) {
  // Set first, so that every way out below, refusals included, is back at the console prompt.
  state_ = State::kConsole;
  const std::string prompt = kPrompt;
  if (password != options_->firmwarePassword)
    return Text(std::string("! 5: access denied\r\n") + prompt);
  const std::string path = options_->ftpRoot.empty()
                               ? ""
                               : options_->ftpRoot + "/ramdisk/tmp/system.bin";
  struct stat info;
  // With no FTP root set the path is empty and stat is skipped. A directory or other special file
  // of that name counts as not found.
  if (path.empty() || ::stat(path.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode))
    return Text("system.bin: not found\r\n" + prompt);
  int32_t first = 0, second = 0;
  if (rv4410::CheckFirmwareImage(path.c_str(), &first, &second) != 0)
    return Text("! 3: bad image\r\n" + prompt);
  Reply r;
  const int total = options_->faults.slowLongOpSeconds * 1000;
  const int steps = 11;
  // Eleven lines, from 0% to 100%, share the delay in whole milliseconds: 5 seconds give 454 ms
  // before each. The closing line has no pause.
  for (int i = 0; i < steps; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "Writing flash (%d%%)\r\n", i * 10);
    r.push_back(Chunk{text, total / steps});
  }
  r.push_back(Chunk{"Firmware installed, restart pending\r\n" + prompt});
  {
    std::lock_guard<std::mutex> lock(unit_->mutex);
    ++unit_->state.firmwareInstalls;
    unit_->dirty = true;
  }
  return r;
}

// Applies the configured faults to a finished reply. An endless line comes first and junk second,
// and each replaces the reply and ends the work. A negotiation storm and a cut can both hit the
// same reply, the storm first. A reply that starts by closing the connection is left as it is.
void Console::Spoil(Reply* reply) {
  const Faults& f = options_->faults;
  if (reply->empty() || reply->front().closeAfter) return;
  const bool spoiling =
      f.endlessLine || budget_->garbage > 0 || f.cutMidReply ||
      (budget_->telnetStormMidReply > 0 && kind_ == Kind::kTelnet);
  if (!spoiling) return;
  // Everything as one text: the spoilers cut and insert by byte position.
  for (Chunk& c : *reply) {
    // The first piece is already in data and each call overwrites piece, so the rest is appended.
    // A log that was to be sent in parts is thereby formatted in full.
    std::string piece;
    while (c.more && c.more(&piece)) c.data += piece;
    c.more = nullptr;
  }
  std::string all;
  for (const Chunk& c : *reply) all += c.data;
  if (f.endlessLine) {
    Reply r;
    Chunk c;
    c.endless = true;
    r.push_back(c);
    *reply = r;
    return;
  }
  if (budget_->garbage > 0) {
    --budget_->garbage;
    std::string junk;
    // The seed depends on the faults left, so successive junk replies differ while a run can be
    // repeated exactly.
    uint64_t x =
        0x2545F4914F6CDD1Dull ^ static_cast<uint64_t>(budget_->garbage);
    while (junk.size() < f.garbageBytes) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      const uint8_t b = static_cast<uint8_t>(x);
      // Without CR and LF the junk has no line end, and without IAC it cannot start a telnet
      // command. Skipped bytes are not counted, so the junk still reaches its full length.
      if (b == 0 || b == '\r' || b == '\n' || b == '!' || b == IAC) continue;
      junk.push_back(static_cast<char>(b));
    }
    *reply = Text(junk);
    return;
  }
  if (budget_->telnetStormMidReply > 0 && kind_ == Kind::kTelnet) {
    --budget_->telnetStormMidReply;
    // Two lines of it, so that readers taking lines in pairs stay paired.
    const std::string storm =
        NegotiationStorm(8) + "\r\n" + NegotiationStorm(5) + "\r\n";
    // The storm goes in after the first line end. In "! 3: bad argument" with its CR LF and the
    // prompt, that is byte 19, just before the prompt. A reply without a line end gets it at the
    // front.
    size_t at = all.find("\r\n");
    at = at == std::string::npos ? 0 : at + 2;
    Chunk first = reply->front();
    if (at <= first.data.size()) {
      first.data.insert(at, storm);
      if (!first.traceText.empty())
        first.traceText.insert(std::min(at, first.traceText.size()), storm);
      reply->front() = first;
    }
  }
  if (f.cutMidReply) {
    std::string data, trace;
    for (const Chunk& c : *reply) {
      data += c.data;
      trace += c.traceText.empty() ? c.data : c.traceText;
    }
    // Half of the bytes go out and then the connection drops; the delays of the chunks are lost in
    // the merge. The transcript is cut at the same length and keeps its masked text.
    Chunk c{data.substr(0, data.size() / 2), 0, true};
    c.traceText = trace.substr(0, std::min(trace.size(), c.data.size()));
    *reply = Reply{c};
  }
}

}  // namespace odusim
