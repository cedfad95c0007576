// What each command prints: the readable form line by line, and the --json
// form as parsed JSON.
#include <regex>

#include "cli/cli_fixture.h"
#include "cli/firmware_image.h"

namespace odu::testing {
namespace {

// One check on the parsed JSON. The pointer steps through objects and arrays alike: "/0/codes/5"
// is the sixth code of the first element.
struct JsonValue {
  std::string pointer;
  Json expected;  // kPresent: only that it is there
};

// Compared by value in ExpectJson, so a row cannot ask for a field that really holds this text;
// the check would shrink to mere presence.
const Json kPresent = "<present>";

// One command with what it must print. The command runs once for the readable form and, if hasJson
// is set, a second time with --json; the three json members count only then.
struct ShapeCase {
  std::string name;
  std::vector<std::string> args;
  // Each pattern matches one whole line, in this order (other lines may sit
  // between them).
  std::vector<std::string> lines;
  // The exact number of lines, including those no pattern names: the first status row has 11
  // patterns but expects 20 lines, so a line added to the output fails here.
  size_t lineCount;
  bool hasJson;
  std::vector<JsonValue> json;
  // Pointers that must lead nowhere. With "/0/codes/5" present and "/0/codes/6" absent, a record
  // is shown to hold exactly six codes.
  std::vector<std::string> jsonAbsent;
  size_t jsonArraySize = 0;  // 0: not an array, or not checked
};

// Walks the output once, with `at` only moving forward, so each pattern takes the first matching
// line after the one before it. A pattern that finds nothing leaves `at` at the end, and the later
// patterns then fail too: the first failure reported is the one to look at.
void ExpectLines(const ShapeCase& c, const std::string& out) {
  const std::vector<std::string> lines = Lines(out);
  EXPECT_EQ(lines.size(), c.lineCount) << c.name << ":\n" << out;
  size_t at = 0;
  for (const std::string& pattern : c.lines) {
    // regex_match must cover the whole line, so the patterns carry no anchors.
    const std::regex re(pattern);
    while (at < lines.size() && !std::regex_match(lines[at], re)) ++at;
    EXPECT_LT(at, lines.size())
        << c.name << ": no line matches /" << pattern << "/ in order:\n"
        << out;
    // Leaves the matched line behind, so that two patterns cannot share one line. Without the
    // guard a failed search would push `at` past the end.
    if (at < lines.size()) ++at;
  }
}

// The ASSERTs leave only this function: the rest of this case's JSON goes unchecked, but the
// caller's loop goes on to the next case.
void ExpectJson(const ShapeCase& c, const std::string& out) {
  const Json j = ParseJson(out);
  if (c.jsonArraySize) {
    ASSERT_TRUE(j.is_array()) << c.name;
    EXPECT_EQ(j.size(), c.jsonArraySize) << c.name;
  }
  for (const JsonValue& v : c.json) {
    const Json::json_pointer pointer(v.pointer);
    // Presence comes first because at() throws on a pointer that leads nowhere, which would end
    // the test without naming the case.
    ASSERT_TRUE(j.contains(pointer)) << c.name << ": no " << v.pointer;
    // Numbers are compared exactly. That holds for -15.625 and 109.375 because both are whole
    // eighths, which binary floating point stores without rounding.
    if (v.expected != kPresent) {
      EXPECT_EQ(j.at(pointer), v.expected) << c.name << ": " << v.pointer;
    }
  }
  for (const std::string& absent : c.jsonAbsent)
    EXPECT_FALSE(j.contains(Json::json_pointer(absent)))
        << c.name << ": " << absent;
}

class OutputShape : public OduCli {};

// Runs all rows against one unit, in order. The row that sets the period to 30 therefore has to
// stay below the status row that expects 60 s.
TEST_F(OutputShape, EachCommandPrintsATableAndJsonThatParses) {
  const std::string image = dir_ / "image.bin";
  // Written before the table is used, as the image check row reads this file.
  WriteFirmwareImage(image, 40);
  // The six code columns of a log row. Their values are left open; only the slot and the time
  // before them are fixed.
  const std::string codes = "( +\\d+){6}";
  // The log starts at 2024-01-01T00:00:00Z in slot 0 and gains one record a minute, so slot 117 is
  // 01:57 and the last of the 120 records is slot 119 at 01:59. In the measurement row, \1 demands
  // that channel 5 shows the same number as code and as value. In the image check row, each dot of
  // the path becomes [.] so that it matches only a dot.
  const std::vector<ShapeCase> cases = {
      {"status",
       {"status"},
       {"Model +RV44-10", "Serial +RV000001", "Password +\\*{8}",
        "Records +120", "Head +120", "Tail +0", "Period +60 s",
        "Mode +Loop \\(L\\)", "Pfail +Continue \\(C\\)", "Fan +Auto \\(A\\)",
        "Time \\(UTC\\) +2026-01-05 10:00:00"},
       20,
       true,
       {{"/model", "RV44-10"},
        {"/serial", "RV000001"},
        {"/password", "********"},
        {"/count", 120},
        {"/head", 120},
        {"/tail", 0},
        {"/mode", "L"},
        {"/time", "2026-01-05T10:00:00Z"},
        {"/unixTime", kUnitNow}},
       {}},
      {"status with the secret",
       {"status", "--show-secrets"},
       {"Password +secret"},
       20,
       true,
       {{"/password", "secret"}},
       {}},
      {"the newest records",
       {"log", "--last", "3"},
       {"slot +time +code0 +code1 +code2 +code3 +code4 +code5",
        "117 +2024-01-01T01:57:00Z" + codes,
        "118 +2024-01-01T01:58:00Z" + codes,
        "119 +2024-01-01T01:59:00Z" + codes},
       4,
       true,
       {{"/0/slot", 117},
        {"/0/time", "2024-01-01T01:57:00Z"},
        {"/0/codes/5", kPresent},
        {"/2/slot", 119}},
       {"/0/codes/6", "/0/values"},
       3},
      {"a range, converted",
       {"log", "--start", "0", "--count", "2", "--converted"},
       {"slot +time +temperature_C +channel1 +channel2 +channel3 +channel4 "
        "+relative_code",
        "0 +2024-01-01T00:00:00Z +-?\\d+[.]\\d\\d +-?\\d+[.]\\d\\d "
        "+-?\\d+[.]\\d{4} +-?\\d+[.]\\d\\d +-?\\d+[.]\\d{5} +\\d+",
        "1 +2024-01-01T00:01:00Z( +-?\\d+[.]\\d+){5} +\\d+"},
       3,
       true,
       {{"/1/slot", 1},
        {"/1/values/4", kPresent},
        {"/1/relativeCode", kPresent}},
       {"/0/values/5", "/0/codes"},
       2},
      {"CSV",
       {"log", "--last", "2", "--csv"},
       {"slot,time,code0,code1,code2,code3,code4,code5",
        "118,2024-01-01T01:58:00Z(,\\d+){6}",
        "119,2024-01-01T01:59:00Z(,\\d+){6}"},
       3,
       false,
       {},
       {}},
      {"a measurement",
       {"measure"},
       {"Time \\(UTC\\) +2026-01-05 10:00:00", "channel +code +quantity +value",
        "0 +\\d+ +temperature_C +-?\\d+[.]\\d\\d",
        "4 +\\d+ +channel4 +-?\\d+[.]\\d{5}", "5 +(\\d+) +relative_code +\\1"},
       8,
       true,
       {{"/time", "2026-01-05T10:00:00Z"},
        {"/codes/5", kPresent},
        {"/values/4", kPresent},
        {"/relativeCode", kPresent}},
       {"/values/5"}},
      {"a raw measurement",
       {"measure", "--raw"},
       {"channel +code", "5 +\\d+"},
       8,
       true,
       {{"/codes/5", kPresent}},
       {"/values", "/relativeCode"}},
      {"calibration",
       {"sensors", "get"},
       {"channel +rangeLow +rangeHigh +offset +gain +zeroCode +adjusted "
        "+checksum",
        "0 +-15.625 +109.375 +0 +1 +0 +never +43d4c000 ok",
        "5 +0 +0 +0 +1 +0 +never +[0-9a-f]{8} ok"},
       7,
       true,
       {{"/0/rangeLow", -15.625},
        {"/0/rangeHigh", 109.375},
        {"/5/channel", 5},
        {"/5/checksumValid", true}},
       {},
       6},
      {"user text", {"text", "get"}, {""}, 1, true, {{"/text", ""}}, {}},
      {"a changed setting",
       {"set", "period", "30"},
       {"Period +30 s"},
       1,
       true,
       {{"/period", 30}},
       {}},
      {"version",
       {"version"},
       {"odu \\S+", "library: .*Version.*"},
       2,
       true,
       {{"/tool", kPresent}, {"/library", kPresent}},
       {}},
      {"an image check",
       {"firmware", "check", image},
       {std::regex_replace(image, std::regex("[.]"), "[.]") +
        ": valid image \\(header words 38 and 4: 0x20260105 0x00030201\\)"},
       1,
       true,
       {{"/valid", true},
        {"/word38", kImageWord38},
        {"/word4", kImageWord4},
        {"/file", image}},
       {}},
  };
  // The checks on exit code and stderr are EXPECTs, so one broken command does not hide the state
  // of those after it.
  for (const ShapeCase& c : cases) {
    const OduRun text = Odu(c.args);
    EXPECT_EQ(text.exitCode, 0) << c.name << ": " << text.err;
    // Standard error has to stay empty on success, since a script may take any text there for a
    // problem.
    EXPECT_EQ(text.err, "") << c.name;
    ExpectLines(c, text.out);
    // The CSV row stops here: it has only its one printed form.
    if (!c.hasJson) continue;
    std::vector<std::string> args = c.args;
    // --json goes in front of the command word, as an option of odu itself. The row is const, so
    // the arguments are copied first.
    args.insert(args.begin(), "--json");
    const OduRun json = Odu(args);
    EXPECT_EQ(json.exitCode, 0) << c.name << ": " << json.err;
    ExpectJson(c, json.out);
  }
}

// Help needs no unit, so this is a plain TEST that calls RunOdu without a host or a password. The
// empty entry stands for odu itself.
TEST(OduHelp, EveryCommandHasHelp) {
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"status"},
      {"log"},
      {"measure"},
      {"sensors"},
      {"sensors", "get"},
      {"sensors", "set"},
      {"sensors", "default"},
      {"sensors", "adjust"},
      {"text"},
      {"text", "get"},
      {"text", "set"},
      {"set"},
      {"set", "ip"},
      {"set", "password"},
      {"set", "ntp"},
      {"set", "period"},
      {"set", "mode"},
      {"set", "pfail"},
      {"set", "fan"},
      {"set", "time"},
      {"start"},
      {"stop"},
      {"reboot"},
      {"factory"},
      {"reset"},
      {"save"},
      {"restore"},
      {"firmware"},
      {"firmware", "check"},
      {"firmware", "update"},
      {"firmware", "fill-defaults"},
      {"version"},
      {"convert"},
      {"units"},
  };
  for (const std::vector<std::string>& command : commands) {
    std::string path = "odu";
    // Rebuilds the command as the usage line should show it: {"sensors", "get"} gives "odu sensors
    // get". A subcommand that printed its parent's help instead would fail, because its own last
    // word would be missing from the usage line.
    for (const std::string& word : command) path += " " + word;
    std::vector<std::string> args = command;
    args.push_back("--help");
    const OduRun run = RunOdu(args);
    EXPECT_EQ(run.exitCode, 0) << path;
    EXPECT_NE(run.out.find("Usage: " + path + " "), std::string::npos)
        << path << ":\n"
        << run.out;
  }
}

// Covers both ways to ask for help, `odu help X` and `odu X --help`, and the hints for mistyped
// commands.
TEST(OduHelp, ReadsCleanlyAndFindsCommands) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string shows;  // in stdout, or in stderr when the run fails
  };
  // Exit code 0 goes with help on stdout, 2 with a complaint on stderr. The "sensor" row has an
  // option in front and a subcommand behind, so the hint must pick out the wrong word from among
  // them.
  const std::vector<Case> cases = {
      {{"help", "status"}, 0, "Usage: odu status "},
      {{"help", "sensors", "get"}, 0, "Usage: odu sensors get "},
      {{"help"}, 0, "Usage: odu "},
      {{"help", "launch"}, 2, "odu has no command 'launch'"},
      {{"stauts"}, 2, "'stauts' is not a command; did you mean 'status'?"},
      {{"--json", "sensor", "get"}, 2, "did you mean 'sensors'?"},
      {{"log", "--help"}, 0, "--state FILE "},
      {{"--help"}, 0, "--max-time SECONDS "},
  };
  for (const Case& c : cases) {
    const OduRun run = RunOdu(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
    // Looks only in the stream that belongs to the expected result, so help text sent to stderr
    // would fail.
    const std::string& text = c.exitCode == 0 ? run.out : run.err;
    EXPECT_NE(text.find(c.shows), std::string::npos) << text;
  }
  // None of these strings may appear in the help of log. The search minds case, so the word "text"
  // in a description does no harm.
  const std::string help = RunOdu({"log", "--help"}).out;
  for (const char* noise : {"UINT", "TEXT", "Needs", "Excludes", "[0 - "})
    EXPECT_EQ(help.find(noise), std::string::npos) << noise << " in\n" << help;
}

}  // namespace
}  // namespace odu::testing
