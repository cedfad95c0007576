/*
 * Carries out odu's commands: reading status, log and calibration, changing settings, installing
 * firmware and converting saved logs offline. A command that talks to a device creates a Unit from
 * the global options, passes its handle to the odu_ library calls and gives their result codes to
 * Check together with a phrase for the error text. Argument checks that raise UsageError come
 * before the Unit exists, so a mistyped command sends nothing to the device. Calibration is read
 * and written as a full set of six records, even when one channel changes. Results go to standard
 * output or through Output, while warnings and progress go to standard error so that piped data
 * stays parseable.
 */
#include "commands.h"

#include <cctype>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "failure.h"
#include "format.h"
#include "log_download.h"
#include "progress_window.h"
#include "records.h"
#include "terminal.h"

namespace odu {

namespace {

// Counted in bytes without the terminating zero, so read buffers need one more. The error text in
// RunTextSet spells the number out and has to change with it.
constexpr size_t kUserTextSize = 7168;
// Any number serves: the tool's own progress "window" sees only its own.
constexpr uint32_t kProgressMessage = 0x0401;

// Standard output or a file named on the command line; Close reports a
// write that did not make it.
class Output {
 public:
  // An empty path and "-" both mean standard output. Opening a file empties it at once, so
  // commands build an Output only after everything that can fail on the unit or the input has
  // succeeded.
  explicit Output(const std::string& path) : path_(path) {
    if (path_.empty() || path_ == "-") return;
    file_.open(path_, std::ios::binary | std::ios::trunc);
    if (!file_) throw ToolError("cannot write " + path_);
  }
  std::ostream& stream() { return ToFile() ? file_ : std::cout; }
  // Buffered data may reach the disk only here, so a full disk can first show up as a failed
  // close. The destructor would swallow that error, which is why callers have to call Close
  // themselves.
  void Close() {
    if (ToFile()) {
      file_.close();
      if (!file_) throw ToolError("cannot write " + path_);
    } else {
      std::cout.flush();
      if (!std::cout) throw ToolError("cannot write to standard output");
    }
  }
  bool ToFile() const { return !path_.empty() && path_ != "-"; }

 private:
  std::string path_;
  std::ofstream file_;
};

// "-" reads standard input to its end. Binary mode keeps the bytes as they are, and an empty file
// gives an empty string rather than an error.
std::string ReadWholeFile(const std::string& path) {
  if (path == "-") {
    std::stringstream all;
    all << std::cin.rdbuf();
    return all.str();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The confirmation of a command that changes the unit.
void Done(const GlobalOptions& g, const std::string& what) {
  if (g.json)
    std::cout << DumpJson({{"done", what}}) << '\n';
  else
    std::cout << what << '\n';
}

// Looks at the first character only, and gives a zero character for empty text, which matches no
// option letter. The cast to unsigned char is needed because toupper is undefined for negative
// char values.
char Upper(const std::string& text) {
  return text.empty() ? '\0'
                      : static_cast<char>(
                            std::toupper(static_cast<unsigned char>(text[0])));
}

const char* ModeText(int32_t v) { return v ? "L" : "S"; }
const char* PfailText(int32_t v) { return v ? "C" : "H"; }
// Anything other than 0 and 1 reads as A; RunSetFan maps the letters back to 0, 1 and 2.
const char* FanText(int32_t v) { return v == 0 ? "H" : v == 1 ? "R" : "A"; }

// Reads the six records; a record whose checksum does not match ends the
// read with 13, which `tolerateBadSum` accepts (what was read stays).
void ReadSensors(int32_t handle, OduSensor sensors[6], bool tolerateBadSum) {
  // The warning goes to standard error so that JSON on standard output stays whole. Any other
  // result, and a bad checksum that is not tolerated, goes to Check.
  uint32_t r = odu_GetSensor(handle, sensors);
  if (r == ODU_ERROR_INVALID_DATA && tolerateBadSum) {
    std::cerr << "odu: the unit holds a calibration record with a bad "
                 "checksum\n";
    return;
  }
  Check(r, "reading the calibration");
}

void ShowSensors(const GlobalOptions& g, const OduSensor sensors[6]) {
  if (g.json)
    std::cout << DumpJson(SensorsJson(sensors)) << '\n';
  else
    PrintSensors(std::cout, sensors);
}

// Refreshes the sums in the caller's own array before sending, so a later ShowSensors prints the
// records as they were sent. A damaged record passed in here would leave with a fresh sum, so
// callers must not bring one along unnoticed.
void WriteSensors(int32_t handle, OduSensor sensors[6]) {
  for (int i = 0; i < 6; ++i) odu_SetSensorSum(&sensors[i]);
  Check(odu_SetSensor(handle, sensors), "writing the calibration");
}

// Turns the library's window messages into a terminal progress bar. Proc is a plain callback, so
// the object it draws on travels through the context pointer.
struct FirmwareProgress {
  ProgressBar bar{"firmware"};

  static void Proc(void* context, uint32_t message, uintptr_t wParam,
                   intptr_t lParam) {
    auto* self = static_cast<FirmwareProgress*>(context);
    if (message != kProgressMessage) return;
    const uint32_t l = static_cast<uint32_t>(lParam);
    // A wParam of 1 sets the range, with the lower bound in the low 16 bits and the upper bound in
    // the high 16: 0x00640000 gives 0 to 100. An empty range of 0 to 0 ends the bar.
    if (wParam == 1) {
      const int low = static_cast<int>(l & 0xFFFF);
      const int high = static_cast<int>(l >> 16);
      if (low == 0 && high == 0)
        self->bar.Finish();
      else
        self->bar.SetRange(low, high);
    } else {
      // The position is read as a signed 16-bit value, so 0xFFFF means -1 and not 65535.
      self->bar.SetPosition(static_cast<int16_t>(l & 0xFFFF));
    }
  }
};

// A progress window for the library while it lives; none when stderr is no
// terminal (then the default fill also skips its two minutes of waiting).
class ProgressWindow {
 public:
  // The window keeps the address of progress_, so this object has to stay in place until the
  // destructor has closed the window.
  ProgressWindow() {
    if (StderrIsTerminal())
      window_ = OpenProgressWindow(&FirmwareProgress::Proc, &progress_);
  }
  ~ProgressWindow() {
    if (window_) CloseProgressWindow(window_);
  }
  // Null when no window was opened; the firmware commands pass it on to the library as it is.
  HWND get() const { return window_; }

 private:
  FirmwareProgress progress_;
  HWND window_ = nullptr;
};

}  // namespace

void RunStatus(const GlobalOptions& g) {
  Unit unit(g);
  OduStatus s{};
  Check(odu_GetStatus(unit.handle(), &s), "reading the status");
  // The mask has a fixed width, so it does not reveal the length of the password either.
  const std::string password =
      g.showSecrets ? FixedField(s.password) : std::string("********");
  // JSON keeps numbers and flags as such and adds the raw unixTime, while the table below formats
  // the same fields as text.
  if (g.json) {
    std::cout << DumpJson({{"model", FixedField(s.model)},
                           {"version", FixedField(s.version)},
                           {"serial", FixedField(s.serial)},
                           {"macAddress", FixedField(s.macAddress)},
                           {"ipAddress", FormatIpv4(s.ipAddress)},
                           {"subnetMask", FormatIpv4(s.subnetMask)},
                           {"defaultGateway", FormatIpv4(s.defaultGateway)},
                           {"dhcp", s.dhcp != 0},
                           {"password", password},
                           {"ntpServer", FixedField(s.ntpServer)},
                           {"measuring", s.measurement != 0},
                           {"count", s.count},
                           {"head", s.head},
                           {"tail", s.tail},
                           {"period", s.period},
                           {"mode", ModeText(s.mode)},
                           {"pfail", PfailText(s.pfail)},
                           {"fan", FanText(s.fan)},
                           {"next", s.next},
                           {"time", TimeJson(s.time)},
                           {"unixTime", s.time}})
              << '\n';
    return;
  }
  PrintPairs(std::cout, {{"Model", FixedField(s.model)},
                         {"Version", FixedField(s.version)},
                         {"Serial", FixedField(s.serial)},
                         {"MAC address", FixedField(s.macAddress)},
                         {"IP address", FormatIpv4(s.ipAddress)},
                         {"Subnet mask", FormatIpv4(s.subnetMask)},
                         {"Default gateway", FormatIpv4(s.defaultGateway)},
                         {"DHCP", s.dhcp ? "on" : "off"},
                         {"Password", password},
                         {"NTP server", FixedField(s.ntpServer)},
                         {"Measurement", s.measurement ? "started" : "stopped"},
                         {"Records", std::to_string(s.count)},
                         {"Head", std::to_string(s.head)},
                         {"Tail", std::to_string(s.tail)},
                         {"Period", std::to_string(s.period) + " s"},
                         {"Mode", ModeText(s.mode)},
                         {"Pfail", PfailText(s.pfail)},
                         {"Fan", FanText(s.fan)},
                         {"Next", std::to_string(s.next)},
                         {"Time (UTC)", FormatTime(s.time)}});
}

// Works out which ring slots to fetch, downloads them, converts them if asked and writes them out.
// The span comes from an explicit start, from the newest N records, from the saved resume point,
// or else covers all the unit holds; an explicit start wins over the others and needs no status
// call.
void RunLog(const GlobalOptions& g, const LogOptions& o) {
  // JSON wins over CSV when both are asked for, and the global option counts as much as the
  // command's own.
  const Format format = (g.json || o.json) ? Format::kJson
                        : o.csv            ? Format::kCsv
                                           : Format::kTable;
  Unit unit(g);
  RingSpan span;
  std::string serial;
  bool lost = false;
  if (o.start) {
    span = {*o.start % LogRingSize, o.count.value_or(0)};
  } else {
    OduStatus s{};
    Check(odu_GetStatus(unit.handle(), &s), "reading the status");
    // The unit's count is limited to the ring size and its tail brought into 0 to LogRingSize - 1,
    // because the slot arithmetic below relies on both.
    const int32_t held = std::clamp<int32_t>(s.count, 0, LogRingSize);
    const uint32_t tail = static_cast<uint32_t>(
        (s.tail % LogRingSize + LogRingSize) % LogRingSize);
    if (o.last) {
      // The tail is the oldest record, so the newest n start at tail + held - n, wrapped round the
      // ring. With tail 10, 50 records held and 20 asked for, the span starts at slot 40 and has
      // 20 records. Asking for more than is held gives all of them.
      const uint32_t n = std::min<uint32_t>(*o.last, held);
      span = {static_cast<uint32_t>((tail + held - n) % LogRingSize), n};
    } else if (o.incremental) {
      serial = FixedField(s.serial);
      const std::optional<LogState> last = LoadLogState(o.statePath);
      // A resume point is a slot in one unit's ring and means nothing for another, so a state file
      // with a different serial stops the run before any record is fetched.
      if (last && last->unit != serial)
        throw ToolError("the state file " + o.statePath + " belongs to unit " +
                        last->unit + ", not " + serial);
      span = IncrementalSpan(unit.handle(), s, last, &lost);
    } else {
      span = {tail, static_cast<uint32_t>(held)};
    }
  }
  if (lost)
    std::cerr << "odu: the ring no longer holds the last record of the "
                 "previous run; reading every record it holds (records "
                 "logged in between may have been overwritten)\n";

  // A short download is only a warning: the rows that did arrive are still written, and an
  // incremental run then stores the last of them as its resume point.
  std::vector<LogRow> rows = DownloadSpan(unit.handle(), span, o.chunk);
  if (rows.size() < span.count)
    std::cerr << "odu: the unit sent " << rows.size() << " of the "
              << span.count << " records asked for\n";
  if (o.converted) {
    OduSensor sensors[6] = {};
    // A bad checksum ends the command here, before the output file is opened and emptied.
    ReadSensors(unit.handle(), sensors, false);
    ConvertRows(rows, sensors);
  }
  Output out(o.output);
  WriteLogRows(out.stream(), format, rows, o.converted);
  out.Close();
  // Only once the records are safely written: a failed run fetches them
  // again next time.
  if (o.incremental && !rows.empty())
    SaveLogState(o.statePath, {serial, rows.back().slot, rows.back().raw.time});
  // Reported only for a file, and on standard error; when the rows go to standard output they
  // speak for themselves.
  if (out.ToFile())
    std::cerr << "odu: " << rows.size() << " records written to " << o.output
              << '\n';
}

void RunMeasure(const GlobalOptions& g, bool raw) {
  Unit unit(g);
  // Both arrays are as long as the ring, though only element 0 is read below. With raw set,
  // converted keeps its zeros and none of its values are printed.
  std::vector<OduPhdRecord> records(LogRingSize);
  std::vector<OduApdRecord> converted(LogRingSize);
  Check(odu_MeasurePHD(unit.handle(), &records[0]), "measuring");
  // Raw output needs no calibration, so it still works on a unit whose records have a bad
  // checksum.
  if (!raw) {
    OduSensor sensors[6] = {};
    ReadSensors(unit.handle(), sensors, false);
    odu_PHDtoAPD(records.data(), converted.data(), 0, 1, sensors);
  }
  const OduPhdRecord& r = records[0];
  const OduApdRecord& a = converted[0];
  if (g.json) {
    Json j = {{"time", TimeJson(r.time)}, {"unixTime", r.time}};
    j["codes"] = Json::array();
    for (uint16_t c : r.code) j["codes"].push_back(c);
    if (!raw) {
      j["values"] = Json::array();
      for (float v : a.value) j["values"].push_back(FloatJson(v));
      j["relativeCode"] = a.relativeCode;
    }
    std::cout << DumpJson(j) << '\n';
    return;
  }
  std::cout << "Time (UTC)  " << FormatTime(r.time) << '\n';
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 6; ++i) {
    std::vector<std::string> row = {std::to_string(i),
                                    std::to_string(r.code[i])};
    // Channels 0 to 4 have a converted float value; channel 5 shows relativeCode, an integer, in
    // the same column.
    if (!raw)
      row.push_back(i < 5 ? FormatFloat(a.value[i])
                          : std::to_string(a.relativeCode));
    rows.push_back(row);
  }
  if (raw)
    PrintTable(std::cout, {"channel", "code"}, rows);
  else
    PrintTable(std::cout, {"channel", "code", "value"}, rows);
}

void RunSensorsGet(const GlobalOptions& g, const std::string& output) {
  Unit unit(g);
  OduSensor sensors[6] = {};
  ReadSensors(unit.handle(), sensors, false);
  // Only an empty output follows the --json choice. "-" goes through Output and so prints JSON to
  // standard output even when the table is the default.
  if (output.empty()) {
    ShowSensors(g, sensors);
    return;
  }
  // A file is always JSON: what `sensors set --file` and `convert` read.
  Output out(output);
  out.stream() << DumpJson(SensorsJson(sensors)) << '\n';
  out.Close();
}

void RunSensorsSet(const GlobalOptions& g, const SensorEdit& edit) {
  // Tests whether a field was given, not its value, so setting an offset to 0 counts as a change.
  const bool fields = edit.rangeLow || edit.rangeHigh || edit.offset ||
                      edit.gain || edit.zeroCode;
  // The two sides are equal when both a file and fields were given, and also when neither was;
  // either case is refused.
  if (edit.file.empty() == !fields)
    throw UsageError(
        "give either --file FILE or --channel N with the fields to change");
  if (fields && !edit.channel)
    throw UsageError("--channel N names the record whose fields change");
  OduSensor sensors[6] = {};
  if (!edit.file.empty()) {
    // The file is read and parsed before the unit is contacted, so broken JSON changes nothing
    // there.
    try {
      SensorsFromJson(Json::parse(ReadWholeFile(edit.file)), sensors);
    } catch (const Json::exception& e) {
      throw UsageError(edit.file + " is not JSON: " + e.what());
    }
  }
  Unit unit(g);
  if (fields) {
    // The write sends all six records, so the current ones are read first and the other five go
    // back with the values they had. A bad checksum stops the edit, since WriteSensors would
    // otherwise give the damaged record a fresh sum.
    ReadSensors(unit.handle(), sensors, false);
    // The channel indexes a six-element array, so it has to be 0 to 5 by the time it gets here.
    OduSensor& s = sensors[*edit.channel];
    if (edit.rangeLow) s.rangeLow = *edit.rangeLow;
    if (edit.rangeHigh) s.rangeHigh = *edit.rangeHigh;
    if (edit.offset) s.offset = *edit.offset;
    if (edit.gain) s.gain = *edit.gain;
    if (edit.zeroCode) s.zeroCode = *edit.zeroCode;
  }
  WriteSensors(unit.handle(), sensors);
  ShowSensors(g, sensors);
}

void RunSensorsDefault(const GlobalOptions& g, std::optional<int> channel) {
  Unit unit(g);
  OduSensor sensors[6] = {};
  // Resetting every record is how a unit with a broken one is mended.
  ReadSensors(unit.handle(), sensors, !channel);
  // Without a channel all six records are replaced, so nothing of a damaged one survives and the
  // read above may tolerate it. With a channel the other five are written back, so that read has
  // to be strict.
  for (int i = 0; i < 6; ++i)
    if (!channel || *channel == i)
      Check(odu_GetDefaultSensor(static_cast<uint32_t>(i), sensors),
            "computing the default record");
  WriteSensors(unit.handle(), sensors);
  ShowSensors(g, sensors);
}

void RunSensorsAdjust(const GlobalOptions& g, int channel,
                      const std::vector<float>& values, bool dryRun) {
  // The number of values depends on the channel: five for channel 1, two for channel 5 and four
  // for the rest.
  const size_t needed = channel == 1 ? 5 : channel == 5 ? 2 : 4;
  if (values.size() != needed)
    throw UsageError("channel " + std::to_string(channel) + " takes " +
                     std::to_string(needed) + " values, not " +
                     std::to_string(values.size()));
  Unit unit(g);
  OduSensor sensors[6] = {};
  ReadSensors(unit.handle(), sensors, false);
  // The library takes a pointer to writable floats, so it gets a copy and the caller's values stay
  // const.
  std::vector<float> copy = values;
  Check(odu_AdjustSensor(static_cast<uint32_t>(channel), sensors, copy.data()),
        "fitting the adjustment");
  // A dry run still reads the unit and does the fit, then shows the resulting records without
  // sending them.
  if (!dryRun) Check(odu_SetSensor(unit.handle(), sensors), "writing");
  ShowSensors(g, sensors);
}

void RunTextGet(const GlobalOptions& g, const std::string& output) {
  Unit unit(g);
  // The extra zero byte keeps the buffer terminated even when the text fills all 7168 bytes.
  std::vector<char> buffer(kUserTextSize + 1, '\0');
  Check(odu_GetUserText(unit.handle(), buffer.data(),
                        static_cast<int32_t>(kUserTextSize)),
        "reading the user text");
  const std::string text = FixedField(buffer.data(), kUserTextSize);
  Output out(output);
  // A file gets the text byte for byte, so that it can go back through RunTextSet unchanged.
  // Standard output gets a final newline if the text lacks one, which keeps the shell prompt on
  // its own line.
  if (g.json)
    out.stream() << DumpJson({{"text", text}}) << '\n';
  else if (out.ToFile())
    out.stream() << text;
  else
    out.stream() << text << (text.empty() || text.back() != '\n' ? "\n" : "");
  out.Close();
}

void RunTextSet(const GlobalOptions& g, const std::optional<std::string>& text,
                const std::string& file) {
  // Refuses both sources at once as well as none. An empty string on the command line still counts
  // as text given.
  if (text.has_value() == !file.empty())
    throw UsageError("give the text or --file FILE, not both");
  const std::string value = text ? *text : ReadWholeFile(file);
  if (value.size() > kUserTextSize)
    throw UsageError("the unit holds at most 7168 characters of text, not " +
                     std::to_string(value.size()));
  // The text is passed as a C string, so everything after an embedded zero would be dropped
  // without notice.
  if (value.find('\0') != std::string::npos)
    throw UsageError("the text holds a zero byte, which would end it there");
  Unit unit(g);
  Check(odu_SetUserText(unit.handle(), value.c_str()), "writing the text");
  Done(g, "user text set (" + std::to_string(value.size()) + " characters)");
}

void RunSetIp(const GlobalOptions& g, const std::string& address,
              const std::string& mask, const std::string& gateway, bool dhcp) {
  OduIpSettings settings{};
  // Pairs each argument with the field it fills, so that one loop parses all three. A bad gateway
  // is therefore found before any address is sent.
  const std::pair<const std::string*, uint32_t*> parts[] = {
      {&address, &settings.ipAddress},
      {&mask, &settings.subnetMask},
      {&gateway, &settings.defaultGateway}};
  for (const auto& [text, field] : parts) {
    auto parsed = ParseIpv4(*text);
    if (!parsed)
      throw UsageError("'" + *text + "' is not a dotted IPv4 address");
    *field = *parsed;
  }
  settings.dhcp = dhcp ? 1 : 0;
  Unit unit(g);
  Check(odu_SetIpAddress(unit.handle(), &settings), "setting the address");
  Done(g, "network settings sent: " + address + " " + mask + " " + gateway +
              (dhcp ? " dhcp" : ""));
}

void RunSetPassword(const GlobalOptions& g, const std::string& file) {
  std::string password;
  if (!file.empty()) {
    std::string all = ReadWholeFile(file);
    // Only the first line counts, and a file without a newline is taken whole. The carriage return
    // of a Windows line ending is removed too: "abc\r\n" gives "abc".
    password = all.substr(0, all.find('\n'));
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else {
    auto first = PromptSecret("New console password: ");
    if (!first)
      throw UsageError(
          "no terminal to ask for the new password: give --file FILE");
    auto again = PromptSecret("Once more: ");
    if (!again || *again != *first)
      throw UsageError("the two passwords differ; nothing changed");
    password = *first;
  }
  // Also catches a file whose first line is blank.
  if (password.empty())
    throw UsageError("the new password is empty; nothing changed");
  Unit unit(g);
  Check(odu_SetPassword(unit.handle(), password.c_str()),
        "setting the password");
  password.assign(password.size(), '\0');
  Done(g, "console password changed; the next login needs the new one");
}

void RunSetNtp(const GlobalOptions& g, const std::string& server) {
  Unit unit(g);
  Check(odu_SetNtpServer(unit.handle(), server.c_str()),
        "setting the time server");
  // An empty name is sent to the unit as it is and reported as "none".
  Done(g, "time server set to " + (server.empty() ? "none" : server));
}

void RunSetPeriod(const GlobalOptions& g, uint32_t seconds) {
  Unit unit(g);
  Check(odu_SetPeriod(unit.handle(), seconds), "setting the period");
  Done(g, "period set to " + std::to_string(seconds) + " s");
}

void RunSetMode(const GlobalOptions& g, const std::string& mode) {
  Unit unit(g);
  // Only the first letter decides, in either case, and everything that is not L becomes S.
  // Misspelled modes have to be turned away before this point.
  const int32_t flag = Upper(mode) == 'L' ? 1 : 0;
  Check(odu_SetMode(unit.handle(), flag), "setting the mode");
  Done(g, std::string("mode set to ") + ModeText(flag));
}

void RunSetPfail(const GlobalOptions& g, const std::string& pfail) {
  Unit unit(g);
  // Works as in RunSetMode: C gives 1, everything else gives 0 and is reported as H.
  const int32_t flag = Upper(pfail) == 'C' ? 1 : 0;
  Check(odu_SetPfail(unit.handle(), flag), "setting the power-fail mode");
  Done(g, std::string("power-fail mode set to ") + PfailText(flag));
}

void RunSetFan(const GlobalOptions& g, const std::string& fan) {
  const char c = Upper(fan);
  // H is 0 and R is 1; every other letter, not just A, gives 2.
  const int32_t code = c == 'H' ? 0 : c == 'R' ? 1 : 2;
  Unit unit(g);
  Check(odu_SetFanCtrl(unit.handle(), code), "setting the fan control");
  Done(g, std::string("fan control set to ") + FanText(code));
}

void RunSetTime(const GlobalOptions& g, const std::string& when) {
  int64_t t = 0;
  if (when == "now") {
    t = static_cast<int64_t>(std::time(nullptr));
  } else {
    // Gives seconds since 1970, so 2024-03-05T07:08:09Z becomes 1709622489.
    auto parsed = ParseTime(when);
    if (!parsed)
      throw UsageError("'" + when +
                       "' is not now, a count of seconds or a UTC time such "
                       "as 2024-03-05T07:08:09Z");
    t = *parsed;
  }
  // Checked while the value still has 64 bits: 2147483648 is one past the limit and would turn
  // negative in the cast to int32_t below.
  if (t < 0 || t > INT32_MAX)
    throw UsageError("the unit's clock runs from 1970 to 2038-01-19");
  Unit unit(g);
  Check(odu_SetTime(unit.handle(), static_cast<int32_t>(t)),
        "setting the clock");
  Done(g, "clock set to " + FormatTime(static_cast<int32_t>(t)) + " UTC");
}

// Maps a command word to its library call and the message for success. A word that matches none of
// the branches would leave r at 0 and count as success with an empty message, so callers must pass
// one of the seven. The now flag matters for start alone.
void RunControl(const GlobalOptions& g, const std::string& which, bool now) {
  Unit unit(g);
  const int32_t h = unit.handle();
  uint32_t r = 0;
  std::string done;
  if (which == "start") {
    r = odu_Start(h, now ? 1 : 0);
    done = now ? "measurement started" : "measurement started (host time zone)";
  } else if (which == "stop") {
    r = odu_Stop(h);
    done = "measurement stopped";
  } else if (which == "reboot") {
    r = odu_Reboot(h);
    done = "reboot sent";
  } else if (which == "factory") {
    r = odu_Factory(h);
    done = "factory state restored";
  } else if (which == "reset") {
    r = odu_Reset(h);
    done = "unit reset";
  } else if (which == "save") {
    r = odu_SaveToFlash(h);
    done = "saved to flash";
  } else if (which == "restore") {
    r = odu_RestorFromFlash(h);
    done = "restored from flash";
  }
  Check(r, which.c_str());
  Done(g, done);
}

// Checks a local image and needs no unit.
void RunFirmwareCheck(const GlobalOptions& g, const std::string& file) {
  int32_t first = 0, second = 0;
  Check(odu_CheckFirmwareFile(file.c_str(), &first, &second),
        "checking the image");
  char words[64];
  // The casts to unsigned show the header words as bit patterns, so -1 prints as 0xffffffff here
  // and as 4294967295 in the JSON.
  std::snprintf(words, sizeof words, "0x%08x 0x%08x",
                static_cast<uint32_t>(first), static_cast<uint32_t>(second));
  if (g.json)
    std::cout << DumpJson({{"file", file},
                           {"valid", true},
                           {"word38", static_cast<uint32_t>(first)},
                           {"word4", static_cast<uint32_t>(second)}})
              << '\n';
  else
    std::cout << file << ": valid image (header words 38 and 4: " << words
              << ")\n";
}

void RunFirmwareUpdate(const GlobalOptions& g, const std::string& file) {
  // The library reads a file named exactly "*" as the request to fill the
  // unit's memory with defaults.
  if (file == "*")
    throw UsageError(
        "a file named * would fill the unit with defaults instead; name it "
        "./* (or use firmware fill-defaults)");
  Unit unit(g);
  // Declared after the unit, so it is destroyed first: the progress window closes before the unit
  // object goes away, also when Check throws.
  ProgressWindow window;
  Check(odu_UpdateFirmware(unit.handle(), file.c_str(), window.get(),
                           kProgressMessage),
        "installing the firmware");
  Done(g, "firmware installed from " + file);
}

void RunFirmwareFill(const GlobalOptions& g) {
  Unit unit(g);
  ProgressWindow window;
  // The same library call as an update, with "*" in place of a file name; this is the request that
  // RunFirmwareUpdate refuses to send by accident.
  Check(odu_UpdateFirmware(unit.handle(), "*", window.get(), kProgressMessage),
        "filling the memory with defaults");
  Done(g, "memory filled with defaults");
}

void RunVersion(const GlobalOptions& g) {
  char text[256] = {};
  odu_GetDllVersion(text, sizeof text);
  if (g.json)
    std::cout << DumpJson({{"tool", ODU_TOOL_VERSION}, {"library", text}})
              << '\n';
  else
    std::cout << "odu " << ODU_TOOL_VERSION << "\nlibrary: " << text << '\n';
}

// Converts a saved raw log without a unit, using calibration records from a JSON file or the
// library's defaults.
void RunConvert(const GlobalOptions& g, const ConvertOptions& o) {
  OduSensor sensors[6] = {};
  if (o.sensorsFile.empty()) {
    for (uint32_t i = 0; i < 6; ++i) odu_GetDefaultSensor(i, sensors);
  } else {
    try {
      SensorsFromJson(Json::parse(ReadWholeFile(o.sensorsFile)), sensors);
    } catch (const Json::exception& e) {
      throw UsageError(o.sensorsFile + " is not JSON: " + e.what());
    }
  }
  std::vector<LogRow> rows;
  if (o.input == "-") {
    rows = ReadRawCsv(std::cin, "standard input");
  } else {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) throw UsageError("cannot read " + o.input);
    rows = ReadRawCsv(in, o.input);
  }
  ConvertRows(rows, sensors);
  const Format format = (g.json || o.json) ? Format::kJson
                        : o.csv            ? Format::kCsv
                                           : Format::kTable;
  // The input has been read in full and closed by now, so emptying the output file cannot cut it
  // short, even if both names are the same.
  Output out(o.output);
  WriteLogRows(out.stream(), format, rows, true);
  out.Close();
}

}  // namespace odu
