// The fleet module's one entry: its commands' runs, each with the tool's
// failures turned into an outcome that odu reports as its own.
#include <exception>

#include "collect/collect_run.h"
#include "failure.h"
#include "fleet_commands.h"
#include "serve/serve_run.h"

namespace odu::fleet {

namespace {

template <typename Options>
void Guarded(void (*run)(const Options&), const Options& options,
             Outcome* outcome) {
  *outcome = Outcome{};
  try {
    run(options);
  } catch (const LibraryFailure& failure) {
    *outcome = {Outcome::Kind::kLibrary, failure.code, failure.doing};
  } catch (const UsageError& e) {
    *outcome = {Outcome::Kind::kUsage, 0, e.what()};
  } catch (const std::exception& e) {
    *outcome = {Outcome::Kind::kTool, 0, e.what()};
  }
}

void Collect(const CollectOptions& options, Outcome* outcome) {
  Guarded(&collect::RunCollect, options, outcome);
}

void Serve(const ServeOptions& options, Outcome* outcome) {
  Guarded(&serve::RunServe, options, outcome);
}

}  // namespace

}  // namespace odu::fleet

extern "C" __attribute__((visibility("default"))) const odu::fleet::Commands*
odu_fleet_commands() {
  static const odu::fleet::Commands commands = {
      ODU_TOOL_VERSION, &odu::fleet::Collect, &odu::fleet::Serve};
  return &commands;
}
