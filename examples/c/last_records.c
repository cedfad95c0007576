/* A host program in C: opens a unit over the network, prints its status and
 * writes its last 100 logged records to a CSV file.
 *
 *   rv4410-example HOST [PORT [CSV]]
 *
 * HOST defaults to ODU_HOST, PORT to ODU_TELNET_PORT (the library's own
 * setting, 23 when unset), CSV to last100.csv. The console password comes
 * from ODU_PASSWORD, never from the command line, where other users of the
 * machine could read it. Exit status: 0 done, 1 the library or the file
 * failed, 2 bad arguments. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "rv4410.h"
#include "rv4410_results.h"

#define LAST_RECORDS 100

/* The caller's copy of the unit's ring: odu_GetPHD stores slot s in
 * ring[s]. Too large for the stack of some hosts. */
static OduPhdRecord ring[ODU_LOG_RING_SIZE];

/* The library reads its port setting from the environment when a
 * connection opens; putenv keeps this buffer, so it must stay alive. */
static char portSetting[32];

static int Failed(const char *doing, uint32_t code) {
  fprintf(stderr, "%s: %lu %s: %s\n", doing, (unsigned long)code,
          odu_ResultName(code), odu_ResultText(code));
  return 1;
}

static int IsPort(const char *text) {
  size_t i, n = strlen(text);
  if (n == 0 || n > 5) return 0;
  for (i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  return atol(text) >= 1 && atol(text) <= 65535;
}

/* "YYYY-MM-DD hh:mm:ss" in UTC, or "invalid" for a date the unit's time
 * cannot hold. */
static const char *TimeText(int32_t seconds, char *text, size_t size) {
  time_t t = (time_t)seconds;
  struct tm *utc = seconds == ODU_TIME_INVALID ? NULL : gmtime(&t);
  if (!utc || strftime(text, size, "%Y-%m-%d %H:%M:%S", utc) == 0)
    return "invalid";
  return text;
}

static void PrintStatus(const OduStatus *s) {
  const unsigned char *ip = (const unsigned char *)&s->ipAddress;
  char when[32];
  /* Fixed-width fields: a value that fills its field has no zero. */
  printf("model       %.*s\n", (int)sizeof s->model, s->model);
  printf("serial      %.*s\n", (int)sizeof s->serial, s->serial);
  printf("version     %.*s\n", (int)sizeof s->version, s->version);
  printf("mac         %.*s\n", (int)sizeof s->macAddress, s->macAddress);
  printf("ip          %u.%u.%u.%u\n", ip[0], ip[1], ip[2], ip[3]);
  printf("logging     %s\n", s->measurement ? "started" : "stopped");
  printf("records     %ld (head %ld, tail %ld)\n", (long)s->count,
         (long)s->head, (long)s->tail);
  printf("period      %ld s\n", (long)s->period);
  printf("time        %s\n", TimeText(s->time, when, sizeof when));
}

static int WriteCsv(const char *path, uint32_t start, uint32_t count) {
  uint32_t i;
  int c;
  char when[32];
  FILE *out = fopen(path, "w");
  if (!out) {
    perror(path);
    return 1;
  }
  fprintf(out, "slot,time,code0,code1,code2,code3,code4,code5\n");
  for (i = 0; i < count; ++i) {
    const uint32_t slot = (start + i) % ODU_LOG_RING_SIZE;
    const OduPhdRecord *r = &ring[slot];
    fprintf(out, "%lu,%s", (unsigned long)slot,
            TimeText(r->time, when, sizeof when));
    for (c = 0; c < 6; ++c) fprintf(out, ",%u", (unsigned)r->code[c]);
    fprintf(out, "\n");
  }
  if (fclose(out) != 0) {
    perror(path);
    return 1;
  }
  return 0;
}

int main(int argc, char **argv) {
  const char *host = argc > 1 ? argv[1] : getenv("ODU_HOST");
  const char *csv = argc > 3 ? argv[3] : "last100.csv";
  const char *password = getenv("ODU_PASSWORD");
  OduStatus status;
  int32_t unit = 0;
  uint32_t r, count, start;
  int failed;

  if (argc > 4 || !host || !*host || !password ||
      (argc > 2 && !IsPort(argv[2]))) {
    fprintf(stderr,
            "usage: %s HOST [PORT [CSV]]\n"
            "  the console password comes from ODU_PASSWORD\n",
            argv[0]);
    return 2;
  }
  if (argc > 2) {
    sprintf(portSetting, "ODU_TELNET_PORT=%s", argv[2]);
    putenv(portSetting);
  }

  r = odu_Open(&unit, ODU_CONNECTION_NETWORK, host, password);
  if (r != 0) return Failed("open", r);

  memset(&status, 0, sizeof status);
  r = odu_GetStatus(unit, &status);
  if (r != 0) {
    odu_Close(unit);
    return Failed("status", r);
  }
  PrintStatus(&status);

  /* head is the slot the next record goes to: the last records end just
   * before it, wrapping round the ring. */
  count = status.count < LAST_RECORDS ? (uint32_t)status.count : LAST_RECORDS;
  start = (uint32_t)(status.head + ODU_LOG_RING_SIZE - (int32_t)count) %
          ODU_LOG_RING_SIZE;
  r = count > 0 ? odu_GetPHD(unit, ring, start, count) : 0;
  odu_Close(unit);
  if (r != 0) return Failed("log", r);

  failed = WriteCsv(csv, start, count);
  if (!failed) printf("wrote %lu records to %s\n", (unsigned long)count, csv);
  return failed;
}
