// `odu status`: the unit's identity, settings and log ring.
#include "command_runs.h"
#include "command_support.h"

namespace odu {

void RunStatus(const GlobalOptions& g) {
  Unit unit(g);
  const OduStatus s = ReadStatus(unit.handle());
  ShowFields(g, StatusFields(s, g.showSecrets));
}

}  // namespace odu
