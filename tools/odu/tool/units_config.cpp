/*
 * Reads the TOML units file into a list of UnitConfig entries in the order the file gives them.
 * The text is size-limited on reading, screened line by line for non-ASCII characters, and only
 * then parsed; each table under "units" is checked and converted by ReadUnit. Problems found in
 * the content end in a usage error that names the path, with the line or the unit concerned, so a
 * caller gets either the whole list or none of it.
 */
#include "units_config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "failure.h"
#include "input_files.h"

namespace odu {

namespace {

// Only a leading "~/" is expanded: with HOME=/home/u, "~/pw" becomes "/home/u/pw", the slash
// coming from the path itself. "~other/pw" comes back unchanged, as does any path when neither
// variable has a value.
std::string HomeExpanded(const std::string& path) {
  if (path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  if (!home || !*home) home = std::getenv("USERPROFILE");
  if (!home || !*home) return path;
  return std::string(home) + path.substr(1);
}

UnitConfig ReadUnit(const std::string& path, const std::string& name,
                    const toml::table& t) {
  const std::string where = path + ": unit " + name;
  UnitConfig unit;
  unit.name = name;
  // Keeps a missing key (nullopt) apart from one of the wrong type, which is an error; the caller
  // decides whether missing is allowed.
  auto text = [&](const char* key) -> std::optional<std::string> {
    const toml::node* node = t.get(key);
    if (!node) return std::nullopt;
    if (!node->is_string())
      throw UsageError(where + ": " + key + " must be a text in quotes");
    return node->as_string()->get();
  };
  const std::optional<std::string> host = text("host");
  if (const toml::node* usb = t.get("usb")) {
    if (!usb->is_boolean())
      throw UsageError(where + ": usb must be true or false");
    unit.usb = usb->as_boolean()->get();
  }
  // Equal means both or neither, so past this point a unit has exactly one kind of connection. A
  // host key with an empty string counts as present here, hence the separate test below.
  if (host.has_value() == unit.usb)
    throw UsageError(where + (unit.usb ? " has both host and usb = true"
                                       : " has neither host nor usb = true"));
  if (host) {
    if (host->empty()) throw UsageError(where + ": host is empty");
    unit.host = *host;
  }
  unit.serialPort = text("serial_port").value_or("");
  if (!unit.serialPort.empty() && !unit.usb)
    throw UsageError(where + ": serial_port needs usb = true");
  // A lone "-" passes through unexpanded, and ConsolePassword then reads standard input.
  unit.passwordFile = HomeExpanded(text("password_file").value_or(""));
  if (const toml::node* timeout = t.get("timeout_ms")) {
    // value_exact converts nothing, so 5000 is accepted while 5000.0 and "5000" are refused. The
    // upper bound also keeps the value within the int that GlobalOptions stores.
    const std::optional<int64_t> ms = timeout->value_exact<int64_t>();
    if (!ms || *ms < 1 || *ms > 86400000)
      throw UsageError(where +
                       ": timeout_ms must be a whole number of "
                       "milliseconds from 1 to 86400000");
    unit.timeoutMs = static_cast<uint32_t>(*ms);
  }
  return unit;
}

// toml++ 3.3 reaches an unreachable branch (undefined behaviour) on some
// non-ASCII characters where it looks for whitespace, which it may do
// anywhere on a line it cannot parse. A line with such a character must be
// a comment, a [table] header or KEY = "TEXT" (or 'TEXT'), whose keys may
// be dotted and quoted, with an optional comment: the parser then meets it
// only inside a string or a comment.
bool SafeLine(const std::string& line) {
  // The lambdas below share this one cursor: each moves i past what it accepts, and a false result
  // ends the whole check, so none of them has to move it back.
  size_t i = 0;
  const size_t n = line.size() - (!line.empty() && line.back() == '\r');
  auto blanks = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  // A one-line "basic" or 'literal' string.
  auto text = [&] {
    if (i == n || (line[i] != '"' && line[i] != '\'')) return false;
    const char quote = line[i++];
    // In a basic string a backslash takes the next character with it, so the inner quote of "a\"b"
    // does not end the string. That step of two can carry i beyond n, which is why the test after
    // the loop is >= and not ==.
    while (i < n && line[i] != quote)
      i += quote == '"' && line[i] == '\\' ? 2 : 1;
    if (i >= n) return false;
    ++i;
    return true;
  };
  auto key = [&] {
    if (i < n && (line[i] == '"' || line[i] == '\'')) return text();
    const size_t start = i;
    while (i < n && (std::isalnum(static_cast<unsigned char>(line[i])) ||
                     line[i] == '_' || line[i] == '-'))
      ++i;
    return i > start;
  };
  auto dottedKey = [&] {
    if (!key()) return false;
    // Blanks are skipped before each look for a dot, so "a . b" is one key, and on success i
    // already stands at the "=" or "]" that callers test for.
    for (blanks(); i < n && line[i] == '.'; blanks()) {
      ++i;
      blanks();
      if (!key()) return false;
    }
    return true;
  };
  auto closing = [&] {
    if (i == n || line[i] != ']') return false;
    ++i;
    return true;
  };
  blanks();
  if (i < n && line[i] == '#') return true;
  if (i < n && line[i] == '[') {
    ++i;
    const bool array = i < n && line[i] == '[';
    i += array;
    blanks();
    if (!dottedKey() || !closing() || (array && !closing())) return false;
  } else {
    if (!dottedKey() || i == n || line[i] != '=') return false;
    ++i;
    blanks();
    // Only a quoted value passes: a line such as timeout_ms = 5 with a non-ASCII comment is
    // refused. So is a triple-quoted string, since its first two quotes read as an empty string
    // and the third is neither the end nor a "#".
    if (!text()) return false;
  }
  blanks();
  return i == n || line[i] == '#';
}

void RefuseUnsafeCharacters(const std::string& path, const std::string& text) {
  std::istringstream lines(text);
  size_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    if (std::all_of(line.begin(), line.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x80;
        }))
      continue;
    if (!SafeLine(line))
      throw UsageError(path + " line " + std::to_string(number) +
                       ": a character other than ASCII may stand only in a "
                       "one-line \"string\", a quoted key or a comment");
  }
}

}  // namespace

std::string DefaultUnitsConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/odu/units.toml";
  return HomeExpanded("~/.config/odu/units.toml");
}

std::vector<UnitConfig> ReadUnitsConfig(const std::string& path) {
  return ParseUnitsConfig(
      ReadBoundedFile(path, kUnitsFileBytes, "the units file"), path);
}

std::vector<UnitConfig> ParseUnitsConfig(const std::string& text,
                                         const std::string& path) {
  // Must stay ahead of toml::parse, which is not to see a line that SafeLine refuses.
  RefuseUnsafeCharacters(path, text);
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    std::ostringstream line;
    line << path << " line " << e.source().begin.line
         << ": not TOML: " << e.description();
    throw UsageError(line.str());
  }
  std::vector<UnitConfig> units;
  const toml::node* tables = root.get("units");
  // A file without units is valid and gives an empty list; looking up a name in it then fails in
  // ApplyNamedUnit.
  if (!tables) return units;
  if (!tables->is_table())
    throw UsageError(path + ": units must hold one [units.NAME] table a unit");
  // toml++ keeps a table's keys sorted; file order comes from each table's
  // place in the source.
  std::vector<std::pair<toml::source_position, std::string>> order;
  for (const auto& [key, node] : *tables->as_table()) {
    const std::string name(key.str());
    if (!node.is_table())
      throw UsageError(path + ": unit " + name + " is not a [units." + name +
                       "] table");
    order.push_back({node.source().begin, name});
  }
  std::sort(order.begin(), order.end());
  // The lookups need no null check, because each name came from this same table and was seen to be
  // a table in the loop above.
  for (const auto& [position, name] : order)
    units.push_back(
        ReadUnit(path, name, *tables->as_table()->get(name)->as_table()));
  return units;
}

}  // namespace odu
