// `odu text`: the unit's user text.
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "command_runs.h"
#include "command_support.h"
#include "failure.h"
#include "input_files.h"
#include "terminal.h"

namespace odu {

namespace {

// Counts bytes, not characters, and leaves no room for a closing zero, which is why the buffers
// below are one larger.
constexpr size_t kUserTextSize = 7168;

}  // namespace

void RunTextGet(const GlobalOptions& g, const std::string& output) {
  if (!output.empty()) CheckWritable(output);
  Unit unit(g);
  // The call is told the size without the extra byte, so text that fills all 7168 bytes is still
  // followed by a zero.
  std::vector<char> buffer(kUserTextSize + 1, '\0');
  Check(odu_GetUserText(unit.handle(), buffer.data(),
                        static_cast<int32_t>(kUserTextSize)),
        "reading the user text");
  const std::string text = FixedField(buffer.data(), kUserTextSize);
  // Without JSON, a file gets the text byte for byte. On stdout a newline is added when the last
  // one is missing, so "abc" and an empty text each end their line.
  Output out(output);
  if (g.json)
    out.stream() << DumpJson({{"text", text}},
                             g.pretty || (!out.ToFile() && StdoutIsTerminal()))
                 << '\n';
  else if (out.ToFile())
    out.stream() << text;
  else
    out.stream() << text << (text.empty() || text.back() != '\n' ? "\n" : "");
  out.Close();
}

void RunTextSet(const GlobalOptions& g, const std::optional<std::string>& text,
                const std::string& file) {
  // Both given or neither given makes the two sides equal, and the command ends.
  if (text.has_value() == !file.empty())
    throw UsageError("give the text or --file FILE, not both");
  const std::string value =
      text ? *text : ReadBoundedInput(file, kSmallFileBytes, "the text file");
  // The limit is on bytes: 4000 two-byte characters are 8000 bytes and are refused.
  if (value.size() > kUserTextSize)
    throw UsageError("the unit holds at most 7168 bytes of text, not " +
                     std::to_string(value.size()) + " bytes (" +
                     std::to_string(CountCharacters(value)) + " characters)");
  if (value.find('\0') != std::string::npos)
    throw UsageError("the text holds a zero byte, which would end it there");
  Unit unit(g);
  Check(odu_SetUserText(unit.handle(), value.c_str()), "writing the text");
  std::vector<char> buffer(kUserTextSize + 1, '\0');
  Check(odu_GetUserText(unit.handle(), buffer.data(),
                        static_cast<int32_t>(kUserTextSize)),
        "reading the user text back");
  // Compared with what a second call reads back, so a text the unit cut or changed is an error.
  if (FixedField(buffer.data(), kUserTextSize) != value)
    throw ToolError("text set did not take: the unit holds another text");
  if (g.json)
    PrintJson(g, {{"text", value},
                  {"characters", CountCharacters(value)},
                  {"bytes", value.size()}});
  else
    std::cout << "user text set (" << CountCharacters(value)
              << " characters)\n";
}

}  // namespace odu
