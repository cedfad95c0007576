/* Prints the size and field offsets of every record of the public header,
 * one "Record size N" line and one "Record.field OFFSET" line each; every
 * binding prints its own records in the same form and the two must match. */
#include <stddef.h>
#include <stdio.h>

#include "rv4410.h"

#define SIZE(type) printf(#type " size %u\n", (unsigned)sizeof(type))
#define FIELD(type, field) \
  printf(#type "." #field " %u\n", (unsigned)offsetof(type, field))

int main(void) {
  SIZE(OduStatus);
  FIELD(OduStatus, model);
  FIELD(OduStatus, version);
  FIELD(OduStatus, serial);
  FIELD(OduStatus, macAddress);
  FIELD(OduStatus, ipAddress);
  FIELD(OduStatus, subnetMask);
  FIELD(OduStatus, defaultGateway);
  FIELD(OduStatus, dhcp);
  FIELD(OduStatus, password);
  FIELD(OduStatus, ntpServer);
  FIELD(OduStatus, measurement);
  FIELD(OduStatus, count);
  FIELD(OduStatus, head);
  FIELD(OduStatus, tail);
  FIELD(OduStatus, period);
  FIELD(OduStatus, mode);
  FIELD(OduStatus, pfail);
  FIELD(OduStatus, fan);
  FIELD(OduStatus, next);
  FIELD(OduStatus, time);
  SIZE(OduPhdRecord);
  FIELD(OduPhdRecord, time);
  FIELD(OduPhdRecord, code);
  SIZE(OduIpSettings);
  FIELD(OduIpSettings, ipAddress);
  FIELD(OduIpSettings, subnetMask);
  FIELD(OduIpSettings, defaultGateway);
  FIELD(OduIpSettings, dhcp);
  SIZE(OduSensor);
  FIELD(OduSensor, reserved);
  FIELD(OduSensor, adjustTime);
  FIELD(OduSensor, rangeLow);
  FIELD(OduSensor, rangeHigh);
  FIELD(OduSensor, offset);
  FIELD(OduSensor, gain);
  FIELD(OduSensor, zeroCode);
  FIELD(OduSensor, checksum);
  SIZE(OduApdRecord);
  FIELD(OduApdRecord, time);
  FIELD(OduApdRecord, value);
  FIELD(OduApdRecord, relativeCode);
  return 0;
}
