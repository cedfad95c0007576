// What the commands share: output files, input files, the question before
// a destructive command, and the status fields a change answers with.
#pragma once

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "format.h"
#include "session.h"

namespace odu {

// Standard output or a file named on the command line; Close reports a
// write that did not make it.
class Output {
 public:
  explicit Output(const std::string& path, bool append = false);
  std::ostream& stream();
  void Close();
  bool ToFile() const { return !path_.empty() && path_ != "-"; }

 private:
  std::string path_;
  std::ofstream file_;
};

// A usage error (exit 2, before anything is sent) when a file cannot be
// written where `path` names it; an existing file is left as it is.
void CheckWritable(const std::string& path);

// Asks on the terminal before a command that `consequence` describes (for
// example "empties the unit's log"); without a terminal it needs --yes.
// A "no" ends the run with exit 1, nothing sent.
void Confirm(const GlobalOptions& g, const std::string& command,
             const std::string& consequence);

// JSON on stdout: pretty on a terminal or with --pretty, else one line.
void PrintJson(const GlobalOptions& g, const Json& value);

OduStatus ReadStatus(int32_t handle);
// The six calibration records; a record whose checksum does not match ends
// the read with 13, which `tolerateBadSum` accepts (what was read stays).
void ReadSensors(int32_t handle, OduSensor sensors[6], bool tolerateBadSum);

// One field of the status in both of its forms.
struct StatusField {
  std::string key;    // JSON name
  std::string label;  // table label
  Json json;
  std::string text;
};
std::vector<StatusField> StatusFields(const OduStatus& s, bool showSecrets);
// The fields named by `keys`, in that order.
std::vector<StatusField> SelectFields(const std::vector<StatusField>& all,
                                      const std::vector<std::string>& keys);
// The fields as a table or one JSON object.
void ShowFields(const GlobalOptions& g, const std::vector<StatusField>& fields);
// "Mode Stop when full (S), Measurement stopped" for a message.
std::string FieldsText(const std::vector<StatusField>& fields);

}  // namespace odu
