// Runs the built odu binary as a child process: with its output on pipes, or
// with a pseudo-terminal as its controlling terminal and stderr (to see what
// a person at a terminal sees).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace odu::testing {

struct OduRun {
  int exitCode = -1;  // -1: the child did not exit normally
  std::string out;
  std::string err;
  bool echoAtEnd = false;  // RunOduOnTerminal: the terminal echoes again
};

using EnvChanges = std::vector<std::pair<std::string, std::string>>;

// An empty value in `env` removes the variable. `input` goes to stdin.
OduRun RunOdu(const std::vector<std::string>& args, const EnvChanges& env = {},
              const std::string& input = "");

// stdin and stderr on a fresh pseudo-terminal that is the child's
// controlling terminal; stdout on a pipe. Once the terminal or stdout has
// shown `waitFor` (if not empty), `answer` is typed once. `err` holds
// everything the terminal showed; `echoAtEnd` what the terminal was left
// with. `columns` > 0 sets the terminal's width.
OduRun RunOduOnTerminal(const std::vector<std::string>& args,
                        const EnvChanges& env, const std::string& waitFor,
                        const std::string& answer, int columns = 0);

}  // namespace odu::testing
