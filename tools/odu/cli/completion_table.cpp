#include "completion_table.h"

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace odu {
namespace {

// What a value of an option or positional completes to: "flag" (it takes
// none), "choice:A,B" (a member check), "file" (a FILE, or a text without
// a placeholder of its own: most of the tool's texts name files) or
// "number" (nothing sensible to offer: numbers and values such as HOST).
std::string ValueKind(const CLI::Option& option) {
  if (option.get_items_expected_max() == 0) return "flag";
  const std::string type = option.get_type_name();
  const auto open = type.find('{');
  const auto close = type.find('}', open);
  if (open != std::string::npos && close != std::string::npos)
    return "choice:" + type.substr(open + 1, close - open - 1);
  const std::string base = type.substr(0, type.find(':'));
  if (base == "FILE" || base == "TEXT") return "file";
  return "number";
}

// Option groups are unnamed sub-apps whose options belong to the command.
void CollectOptions(const CLI::App& app, std::vector<const CLI::Option*>& out) {
  for (const CLI::Option* option : app.get_options()) out.push_back(option);
  for (const CLI::App* group : app.get_subcommands(
           [](const CLI::App* sub) { return sub->get_name().empty(); }))
    CollectOptions(*group, out);
}

void PrintCommand(const CLI::App& app, const std::string& path) {
  std::cout << "command\t" << path << '\n';
  std::vector<const CLI::Option*> options;
  CollectOptions(app, options);
  std::set<std::string> seen;  // option groups repeat the help flag
  for (const CLI::Option* option : options) {
    // Hidden options (no group) stay out of the completion as of the help.
    if (option->get_group().empty()) continue;
    const std::string kind = ValueKind(*option);
    if (option->get_positional()) {
      const bool many = option->get_items_expected_max() > 1;
      std::cout << "positional\t" << path << '\t' << option->get_name(true)
                << '\t' << kind << (many ? "\tmany" : "\tone") << '\n';
      continue;
    }
    std::vector<std::string> names;
    for (const std::string& name : option->get_snames())
      names.push_back("-" + name);
    for (const std::string& name : option->get_lnames())
      names.push_back("--" + name);
    for (const std::string& name : names)
      if (seen.insert(name).second)
        std::cout << "option\t" << path << '\t' << name << '\t' << kind << '\n';
  }
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App* sub) {
         return !sub->get_name().empty() && !sub->get_disabled();
       }))
    PrintCommand(*sub,
                 path.empty() ? sub->get_name() : path + " " + sub->get_name());
}

}  // namespace

void AddCompletionTableFlag(CLI::App& app) {
  app.add_flag_callback(kCompletionTableFlag,
                        [&app] {
                          PrintCommand(app, "");
                          throw CLI::Success();
                        })
      ->group("")
      ->trigger_on_parse();
}

}  // namespace odu
