/*
 * Hands out the replacement clock while one is set, the system's otherwise; the pointer is
 * borrowed.
 */
#include "platform/clock.h"

namespace rv4410::platform {

namespace {
Clock* g_clock = nullptr;
}

Clock& CurrentClock() { return g_clock ? *g_clock : SystemClock(); }

void SetClockForTesting(Clock* clock) { g_clock = clock; }

}  // namespace rv4410::platform
