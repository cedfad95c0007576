/*
 * Helpers shared by the runs of the commands: where output goes, asking before a change, reading
 * the unit, and showing its status. A status read by ReadStatus becomes a list in StatusFields,
 * may be narrowed by SelectFields, and is then rendered by ShowFields as JSON or aligned pairs, or
 * by FieldsText as one line. Output writes to a file or to standard output, and CheckWritable can
 * try a path before any work is done. Errors leave as exceptions: UsageError where the command
 * line has to change, ToolError where the run itself failed or was declined.
 */
#include "command_support.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "failure.h"
#include "terminal.h"

namespace odu {

// Opening here makes a bad path fail before any record is written. Binary mode keeps line ends as
// written on every platform; without `append` an existing file is emptied at once.
Output::Output(const std::string& path, bool append) : path_(path) {
  if (!ToFile()) return;
  file_.open(path_,
             std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!file_) throw ToolError("cannot write " + path_);
}

std::ostream& Output::stream() { return ToFile() ? file_ : std::cout; }

// Must be called to learn of a failed write: data may still sit in the buffer until now, and the
// stream's destructor would drop the error silently.
void Output::Close() {
  if (ToFile()) {
    file_.close();
    if (!file_) throw ToolError("cannot write " + path_);
  } else {
    std::cout.flush();
    if (!std::cout) throw ToolError("cannot write to standard output");
  }
}

// Opens the file for appending, which proves it can be written without touching what it holds,
// then removes it if it was not there before.
void CheckWritable(const std::string& path) {
  if (path.empty() || path == "-") return;
  std::error_code error;
  // Has to be asked before the probe, which creates a missing file.
  const bool existed = std::filesystem::exists(path, error);
  {
    // The inner block closes the probe before the removal below, since Windows does not delete an
    // open file.
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe) {
      const std::filesystem::path folder =
          std::filesystem::path(path).parent_path();
      // `out.csv` has an empty parent, meaning the current folder, so only a path such as
      // `logs/out.csv` can get this message.
      if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        throw UsageError("cannot write " + path + ": there is no folder " +
                         folder.string());
      throw UsageError("cannot write " + path);
    }
  }
  if (!existed) std::filesystem::remove(path, error);
}

void Confirm(const GlobalOptions& g, const std::string& command,
             const std::string& consequence) {
  if (g.yes) return;
  // The question goes to stderr, so standard output may be redirected, but both the question and
  // the answer need a terminal.
  if (!StdinIsTerminal() || !StderrIsTerminal())
    throw UsageError(command + " " + consequence +
                     "; there is no terminal to ask, so confirm it with --yes");
  std::cerr << "odu: " << command << " " << consequence << " ("
            << DescribeTarget(g) << "). Go on? [y/N] " << std::flush;
  std::string answer;
  // End of input counts as an empty answer, and so as no. Only the four spellings below agree;
  // `Yes` does not.
  if (!std::getline(std::cin, answer)) answer.clear();
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES")
    return;
  throw ToolError("not confirmed; nothing was sent to the unit");
}

void PrintJson(const GlobalOptions& g, const Json& value) {
  std::cout << DumpJson(value, g.pretty || StdoutIsTerminal()) << '\n';
}

OduStatus ReadStatus(int32_t handle) {
  OduStatus s{};
  Check(odu_GetStatus(handle, &s), "reading the status");
  return s;
}

// With tolerateBadSum a checksum error becomes a warning and the caller goes on with what the call
// left in `sensors`. Any other result, and a bad checksum without the flag, goes to Check.
void ReadSensors(int32_t handle, OduSensor sensors[6], bool tolerateBadSum) {
  uint32_t r = odu_GetSensor(handle, sensors);
  if (r == ODU_ERROR_INVALID_DATA && tolerateBadSum) {
    std::cerr << "odu: the unit holds a calibration record with a bad "
                 "checksum\n";
    return;
  }
  Check(r, "reading the calibration");
}

namespace {

const char* ModeWords(int32_t v) {
  return v ? "Loop (L)" : "Stop when full (S)";
}
const char* PfailWords(int32_t v) { return v ? "Continue (C)" : "Halt (H)"; }
// Every value but 0 and 1 reads as Auto; the letter chosen in StatusFields follows the same rule
// and must stay in step.
const char* FanWords(int32_t v) {
  return v == 0 ? "High (H)" : v == 1 ? "Regulated (R)" : "Auto (A)";
}

}  // namespace

// Each entry holds a key, a label, a JSON value and a text. An empty label marks a field for JSON
// only, as unixTime is. The letters for mode, pfail and fan are those that `odu set` accepts.
std::vector<StatusField> StatusFields(const OduStatus& s, bool showSecrets) {
  const std::string password =
      showSecrets ? FixedField(s.password) : std::string("********");
  const std::string ntp = FixedField(s.ntpServer);
  const char* mode = s.mode ? "L" : "S";
  const char* pfail = s.pfail ? "C" : "H";
  const char* fan = s.fan == 0 ? "H" : s.fan == 1 ? "R" : "A";
  return {
      {"model", "Model", FixedField(s.model), FixedField(s.model)},
      {"version", "Version", FixedField(s.version), FixedField(s.version)},
      {"serial", "Serial", FixedField(s.serial), FixedField(s.serial)},
      {"macAddress", "MAC address", FixedField(s.macAddress),
       FixedField(s.macAddress)},
      {"ipAddress", "IP address", FormatIpv4(s.ipAddress),
       FormatIpv4(s.ipAddress)},
      {"subnetMask", "Subnet mask", FormatIpv4(s.subnetMask),
       FormatIpv4(s.subnetMask)},
      {"defaultGateway", "Default gateway", FormatIpv4(s.defaultGateway),
       FormatIpv4(s.defaultGateway)},
      {"dhcp", "DHCP", s.dhcp != 0, s.dhcp ? "on" : "off"},
      {"password", "Password", password, password},
      {"ntpServer", "NTP server", ntp, ntp.empty() ? "none" : ntp},
      {"measuring", "Measurement", s.measurement != 0,
       s.measurement ? "started" : "stopped"},
      {"count", "Records", s.count, std::to_string(s.count)},
      {"head", "Head", s.head, std::to_string(s.head)},
      {"tail", "Tail", s.tail, std::to_string(s.tail)},
      {"period", "Period", s.period, std::to_string(s.period) + " s"},
      {"mode", "Mode", mode, ModeWords(s.mode)},
      {"pfail", "Pfail", pfail, PfailWords(s.pfail)},
      {"fan", "Fan", fan, FanWords(s.fan)},
      {"next", "Next record in", s.next, std::to_string(s.next) + " s"},
      {"time", "Time (UTC)", TimeJson(s.time), FormatTime(s.time)},
      {"unixTime", "", s.time, ""},
  };
}

// The result follows the order of `keys`: an unknown key adds nothing, and a repeated one adds its
// field again.
std::vector<StatusField> SelectFields(const std::vector<StatusField>& all,
                                      const std::vector<std::string>& keys) {
  std::vector<StatusField> chosen;
  for (const std::string& key : keys)
    for (const StatusField& f : all)
      if (f.key == key) chosen.push_back(f);
  return chosen;
}

void ShowFields(const GlobalOptions& g,
                const std::vector<StatusField>& fields) {
  if (g.json) {
    Json j = Json::object();
    for (const StatusField& f : fields) j[f.key] = f.json;
    PrintJson(g, j);
    return;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const StatusField& f : fields)
    if (!f.label.empty()) pairs.push_back({f.label, f.text});
  PrintPairs(std::cout, pairs);
}

// Joins label and text with commas, as in `Period 60 s, Fan Auto (A)`.
std::string FieldsText(const std::vector<StatusField>& fields) {
  std::string text;
  for (const StatusField& f : fields) {
    if (f.label.empty()) continue;
    text += (text.empty() ? "" : ", ") + f.label + " " + f.text;
  }
  return text;
}

}  // namespace odu
