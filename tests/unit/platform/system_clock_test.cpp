// The system clock's zone is the host's standard time, daylight saving not
// applied. Each zone is set in a child of its own, so this process's
// environment stays as it was.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/child_stop.h"
#include "platform/clock.h"

namespace rv4410 {
namespace {

// The offset the system clock gives under the zone, in a child; the child's
// exit status says whether it matched.
bool ChildSeesOffset(const char* zone, long expected) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TZ", zone, 1);
    ::_exit(platform::SystemClock().TimeZoneOffsetSeconds() == expected ? 0
                                                                        : 1);
  }
  if (pid < 0) return false;
  // Signal 0 sends nothing: a bounded wait for the child's own end.
  const int status = test_support::StopChild(pid, 0);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SystemClock, GivesTheHostsStandardTimeOffset) {
  const struct {
    const char* zone;
    long offset;
  } cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", 18000},
      {"JST-9", -32400},
      {"UTC0", 0},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(ChildSeesOffset(c.zone, c.offset)) << c.zone;
}

}  // namespace
}  // namespace rv4410
