// The records are the binary interface: their sizes and offsets are fixed.
#include <cstddef>

#include "rv4410.h"

// Turns one expected byte offset into a compile-time check; a field that has moved stops the build
// with its name, such as "OduStatus.model".
#define ODU_OFFSET(type, field, at) \
  static_assert(offsetof(type, field) == (at), #type "." #field)

// The size is checked besides the offsets because a field added at the end moves none of them:
// time at 372 plus 4 bytes makes 376.
static_assert(sizeof(OduStatus) == 376, "OduStatus");
ODU_OFFSET(OduStatus, model, 0);
ODU_OFFSET(OduStatus, version, 14);
ODU_OFFSET(OduStatus, serial, 30);
ODU_OFFSET(OduStatus, macAddress, 46);
ODU_OFFSET(OduStatus, ipAddress, 64);
ODU_OFFSET(OduStatus, subnetMask, 68);
ODU_OFFSET(OduStatus, defaultGateway, 72);
ODU_OFFSET(OduStatus, dhcp, 76);
ODU_OFFSET(OduStatus, password, 80);
ODU_OFFSET(OduStatus, ntpServer, 144);
ODU_OFFSET(OduStatus, measurement, 336);
ODU_OFFSET(OduStatus, count, 340);
ODU_OFFSET(OduStatus, head, 344);
ODU_OFFSET(OduStatus, tail, 348);
ODU_OFFSET(OduStatus, period, 352);
ODU_OFFSET(OduStatus, mode, 356);
ODU_OFFSET(OduStatus, pfail, 360);
ODU_OFFSET(OduStatus, fan, 364);
ODU_OFFSET(OduStatus, next, 368);
ODU_OFFSET(OduStatus, time, 372);

// With code at 4, the last 12 bytes have no offset of their own to check, so only this size holds
// them.
static_assert(sizeof(OduPhdRecord) == 16, "OduPhdRecord");
ODU_OFFSET(OduPhdRecord, time, 0);
ODU_OFFSET(OduPhdRecord, code, 4);

static_assert(sizeof(OduIpSettings) == 16, "OduIpSettings");
ODU_OFFSET(OduIpSettings, ipAddress, 0);
ODU_OFFSET(OduIpSettings, subnetMask, 4);
ODU_OFFSET(OduIpSettings, defaultGateway, 8);
ODU_OFFSET(OduIpSettings, dhcp, 12);

static_assert(sizeof(OduSensor) == 32, "OduSensor");
ODU_OFFSET(OduSensor, reserved, 0);
ODU_OFFSET(OduSensor, adjustTime, 4);
ODU_OFFSET(OduSensor, rangeLow, 8);
ODU_OFFSET(OduSensor, rangeHigh, 12);
ODU_OFFSET(OduSensor, offset, 16);
ODU_OFFSET(OduSensor, gain, 20);
ODU_OFFSET(OduSensor, zeroCode, 24);
ODU_OFFSET(OduSensor, checksum, 28);

static_assert(sizeof(OduApdRecord) == 28, "OduApdRecord");
ODU_OFFSET(OduApdRecord, time, 0);
ODU_OFFSET(OduApdRecord, value, 4);
// From value at 4 to here are 20 bytes; a longer value would move this field and fail the build.
ODU_OFFSET(OduApdRecord, relativeCode, 24);

static_assert(sizeof(float) == 4 && LogRingSize == 15000, "basic sizes");
