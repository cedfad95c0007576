#include "help_format.h"

#include <algorithm>
#include <vector>

namespace odu {

namespace {

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* opt) const override {
    std::string out;
    if (opt->get_type_size() != 0) {
      // The placeholder is the first word of the type name that each option
      // sets; what validators append after it is not for people.
      std::string name = opt->get_type_name();
      name = name.substr(0, name.find(':'));
      if (!name.empty()) out += " " + name;
      if (!opt->get_default_str().empty())
        out += " (default " + opt->get_default_str() + ")";
      if (opt->get_expected_max() > 1) out += " ...";
    }
    if (opt->get_required() && !opt->get_positional()) out += " (required)";
    return out;
  }
};

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::shared_ptr<CLI::Formatter> MakeHelpFormatter() {
  auto formatter = std::make_shared<HelpFormatter>();
  formatter->column_width(34);
  return formatter;
}

std::string SuggestCommand(const CLI::App& app, const std::string& typed) {
  std::string best;
  size_t bestDistance = 3;  // two edits at most: a swap or a slip
  for (const CLI::App* sub :
       app.get_subcommands([](const CLI::App*) { return true; })) {
    const size_t d = EditDistance(typed, sub->get_name());
    if (d < bestDistance) {
      bestDistance = d;
      best = sub->get_name();
    }
  }
  return best;
}

}  // namespace odu
