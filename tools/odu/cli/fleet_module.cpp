/*
 * Finds the fleet module on disk, loads it on first use and hands out its command table, then
 * turns the outcome of a module run into the exceptions the rest of the tool reports.
 * FleetCommands goes through Load, which accepts a table only from the same build.
 */
#include "fleet_module.h"

#include <string>
#include <vector>

#include "failure.h"
#include "loadable_module.h"

namespace odu {

namespace {

// Beside odu in the build tree; below the library folder once installed.
std::vector<std::string> ModuleCandidates() {
  const std::string folder = ProgramFolder();
  // Without this test an empty folder would give candidates at the file system root.
  if (folder.empty()) return {};
  return {folder + "/" + fleet::kModuleFile,
          folder + "/" ODU_FLEET_MODULE_FROM_BIN "/" + fleet::kModuleFile};
}

const fleet::Commands& Load() {
  const std::vector<std::string> candidates = ModuleCandidates();
  std::string error;
  void* entry = LoadModuleEntry(candidates, fleet::kEntryName, &error);
  if (!entry) {
    std::string looked;
    for (const std::string& path : candidates)
      looked += (looked.empty() ? "" : ", ") + path;
    throw ToolError("odu collect and odu serve need the fleet module " +
                    std::string(fleet::kModuleFile) +
                    ", which cannot be loaded (looked for " + looked +
                    "): " + error);
  }
  const fleet::Commands* commands = reinterpret_cast<fleet::Entry>(entry)();
  // The null test has to come first, since the version is read through the pointer.
  if (!commands || std::string(commands->version) != ODU_TOOL_VERSION)
    throw ToolError(std::string("the fleet module ") + fleet::kModuleFile +
                    " is of another odu build than " ODU_TOOL_VERSION);
  return *commands;
}

}  // namespace

const fleet::Commands& FleetCommands() {
  // Initialised once; if Load throws, nothing is kept and the next call tries again.
  static const fleet::Commands& commands = Load();
  return commands;
}

void RaiseOutcome(const fleet::Outcome& outcome) {
  using Kind = fleet::Outcome::Kind;
  // kDone returns; kLibrary and kTool end in exit 1, kUsage in exit 2.
  switch (outcome.kind) {
    case Kind::kDone:
      return;
    case Kind::kLibrary:
      throw LibraryFailure{outcome.code, outcome.text};
    case Kind::kUsage:
      throw UsageError(outcome.text);
    case Kind::kTool:
      throw ToolError(outcome.text);
  }
}

}  // namespace odu
