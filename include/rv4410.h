/*
 * RV4410 host library: administer measuring units over Telnet or a USB
 * serial port.
 *
 * Every function but odu_GetDllVersion returns a result code: 0 on success,
 * otherwise a Windows error number (the same values on every build; see the
 * ODU_ERROR_* constants). All records, arrays and text buffers belong to the
 * caller; the library keeps no copy and allocates nothing that outlives a
 * call. A null pointer where a record, text or handle variable is expected
 * gives ODU_ERROR_INVALID_PARAMETER; an output is left unchanged on failure
 * unless its function says otherwise.
 *
 * A connection is used by one call at a time: a call that re-enters the
 * library on a connection that is already inside a call (for example from a
 * progress window procedure) gets ODU_ERROR_BUSY and changes nothing.
 *
 * Times are signed 32-bit counts of seconds since 1970-01-01 00:00:00 UTC.
 * Dates that such a count cannot hold (before 1970 or after
 * 2038-01-19 03:14:07 UTC) arrive from the unit as ODU_TIME_INVALID.
 */
#ifndef RV4410_H
#define RV4410_H

#include <stdint.h>

#ifdef _WIN32
#ifdef RV4410_CORE
/* The library's own code sees no Windows header: a window is an opaque
   handle to it, the same type that <windows.h> declares. */
struct HWND__;
typedef struct HWND__ *HWND;
#else
#include <windows.h>
#endif
#define ODU_API __stdcall
#else
#define ODU_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Slots of the unit's log ring, and the length of every record array. */
#define LogRingSize 15000

/* Result codes the library produces (Windows error numbers). Socket errors
 * (10000 and up), system errors and Internet-transfer errors (12000 and up)
 * pass through as the Windows numbers a Windows caller would see. */
#define ODU_SUCCESS 0
#define ODU_ERROR_INVALID_FUNCTION 1
#define ODU_ERROR_FILE_NOT_FOUND 2
#define ODU_ERROR_PATH_NOT_FOUND 3
#define ODU_ERROR_ACCESS_DENIED 5
#define ODU_ERROR_INVALID_HANDLE 6
#define ODU_ERROR_NOT_ENOUGH_MEMORY 8
#define ODU_ERROR_INVALID_BLOCK 9
#define ODU_ERROR_INVALID_DATA 13
#define ODU_ERROR_NOT_READY 21
#define ODU_ERROR_BAD_COMMAND 22
#define ODU_ERROR_WRITE_FAULT 29
#define ODU_ERROR_READ_FAULT 30
#define ODU_ERROR_SHARING_VIOLATION 32
#define ODU_ERROR_INVALID_PASSWORD 86
#define ODU_ERROR_INVALID_PARAMETER 87
#define ODU_ERROR_NO_MORE_SEARCH_HANDLES 113
#define ODU_ERROR_BUSY 170
#define ODU_ERROR_SERVICE_DISABLED 1058
#define ODU_ERROR_SERIAL_NO_DEVICE 1118
#define ODU_ERROR_DEVICE_NOT_CONNECTED 1167
#define ODU_ERROR_GRACEFUL_DISCONNECT 1226
#define ODU_ERROR_TIMEOUT 1460

/* Connection kinds of odu_Open. */
#define ODU_CONNECTION_NETWORK 1
#define ODU_CONNECTION_USB 2

/* Time stored for a unit date outside the signed 32-bit range. */
#define ODU_TIME_INVALID ((int32_t)0x80000000)

/* The unit's status. Character fields are fixed-width copies: a value that
 * fills its field has no terminating zero, so bound every read by the width. */
typedef struct OduStatus {
  char model[14];          /*   0 */
  char version[16];        /*  14 */
  char serial[16];         /*  30 */
  char macAddress[18];     /*  46 */
  uint32_t ipAddress;      /*  64, network byte order */
  uint32_t subnetMask;     /*  68, network byte order */
  uint32_t defaultGateway; /* 72, network byte order */
  int32_t dhcp;            /*  76 */
  char password[64];       /*  80 */
  char ntpServer[192];     /* 144 */
  int32_t measurement;     /* 336: 1 started */
  int32_t count;           /* 340 */
  int32_t head;            /* 344 */
  int32_t tail;            /* 348 */
  int32_t period;          /* 352 */
  int32_t mode;            /* 356: 1 "L", 0 "S" */
  int32_t pfail;           /* 360: 1 "C", 0 "H" */
  int32_t fan;             /* 364: 0 "H", 1 "R", 2 "A" */
  int32_t next;            /* 368 */
  int32_t time;            /* 372 */
} OduStatus;

/* One logged record: raw codes; bit 15 set marks a missing value. */
typedef struct OduPhdRecord {
  int32_t time;
  uint16_t code[6];
} OduPhdRecord;

/* Network settings of odu_SetIpAddress; the same layout as bytes 64 to 79
 * of OduStatus. */
typedef struct OduIpSettings {
  uint32_t ipAddress;      /* network byte order */
  uint32_t subnetMask;     /* network byte order */
  uint32_t defaultGateway; /* network byte order */
  uint32_t dhcp;
} OduIpSettings;

/* Calibration record of one channel; checksum is the sum of words 0 to 6. */
typedef struct OduSensor {
  uint32_t reserved;
  uint32_t adjustTime;
  float rangeLow;
  float rangeHigh;
  float offset;
  float gain;
  uint32_t zeroCode;
  uint32_t checksum;
} OduSensor;

/* One converted record. */
typedef struct OduApdRecord {
  int32_t time;
  float value[5];
  uint32_t relativeCode;
} OduApdRecord;

#ifndef _WIN32
/* Progress windows for hosts without Windows: a handle is a window from its
 * creation until it is destroyed; sending it a message calls proc
 * synchronously on the sending thread. Any other pointer, null included, is
 * not a window. */
typedef struct OduWindow *HWND;
HWND odu_CreateProgressWindow(void (*proc)(void *context, uint32_t message,
                                           uintptr_t wParam, intptr_t lParam),
                              void *context);
void odu_DestroyProgressWindow(HWND window);
#endif

/* Writes the library's version text into buffer (at most size - 1
 * characters and a terminating zero); a size below 1 writes nothing. */
void ODU_API odu_GetDllVersion(char *buffer, int32_t size);

/* Opens a connection of kind ODU_CONNECTION_NETWORK (target: host name or
 * dotted IPv4 address) or ODU_CONNECTION_USB (target unused) and logs in
 * with the console password. *handle receives the slot tried, which names an
 * open connection only when the result is 0. */
uint32_t ODU_API odu_Open(int32_t *handle, int32_t kind, const char *target,
                          const char *password);
/* Logs out, closes and frees the handle, whatever the logout's result. */
uint32_t ODU_API odu_Close(int32_t handle);

/* Fills the fields whose keys the unit's reply names; the record is not
 * cleared, and fields parsed before a failure stay stored. time is set only
 * when the reply has a "Date (GMT)" line before its "Time (GMT)" line;
 * otherwise it keeps what the caller put there. */
uint32_t ODU_API odu_GetStatus(int32_t handle, OduStatus *status);
uint32_t ODU_API odu_GetSensor(int32_t handle, OduSensor sensors[6]);
/* Copies the user text as strncpy does: a text of size characters or more
 * fills the buffer without a terminating zero. A size of 0 or less copies
 * nothing. */
uint32_t ODU_API odu_GetUserText(int32_t handle, char *buffer, int32_t size);
/* Reads count records from ring slot start on; slot i lands in records[i]. */
uint32_t ODU_API odu_GetPHD(int32_t handle, OduPhdRecord records[LogRingSize],
                            uint32_t start, uint32_t count);
uint32_t ODU_API odu_SetIpAddress(int32_t handle,
                                  const OduIpSettings *settings);
/* The text is sent without white space at either end. A text that holds a
 * line break or one of the pairs ": ", "> " or "# " (the console ends its
 * reply lines there, so the unit's later STATUS replies would be split and
 * could show a false prompt), or that makes the command line longer than
 * 254 characters, gives ODU_ERROR_INVALID_PARAMETER and nothing is sent.
 * An empty server name is carried out through the unit's memory words 21
 * and 22 instead of an NTP command. */
uint32_t ODU_API odu_SetPassword(int32_t handle, const char *password);
uint32_t ODU_API odu_SetNtpServer(int32_t handle, const char *server);
uint32_t ODU_API odu_SetPeriod(int32_t handle, uint32_t period);
uint32_t ODU_API odu_SetMode(int32_t handle, int32_t mode);
uint32_t ODU_API odu_SetPfail(int32_t handle, int32_t pfail);
uint32_t ODU_API odu_SetFanCtrl(int32_t handle, int32_t fan);
/* A time before 1970 gives ODU_ERROR_INVALID_PARAMETER. */
uint32_t ODU_API odu_SetTime(int32_t handle, int32_t time);
uint32_t ODU_API odu_SetSensor(int32_t handle, const OduSensor sensors[6]);
uint32_t ODU_API odu_SetUserText(int32_t handle, const char *text);
uint32_t ODU_API odu_Reboot(int32_t handle);
uint32_t ODU_API odu_Factory(int32_t handle);
uint32_t ODU_API odu_Reset(int32_t handle);
uint32_t ODU_API odu_Start(int32_t handle, int32_t now);
uint32_t ODU_API odu_Stop(int32_t handle);
uint32_t ODU_API odu_MeasurePHD(int32_t handle, OduPhdRecord *record);
uint32_t ODU_API odu_SaveToFlash(int32_t handle);
uint32_t ODU_API odu_RestorFromFlash(int32_t handle);
/* file "*" fills the unit's memory with defaults; any other text is an image
 * file to install. Progress goes to window as message (wParam 1: range in
 * lParam's low and high words; wParam 0: position). */
uint32_t ODU_API odu_UpdateFirmware(int32_t handle, const char *file,
                                    HWND window, uint32_t message);
uint32_t ODU_API odu_SetSensorSum(OduSensor *sensor);
uint32_t ODU_API odu_CheckSensorSum(const OduSensor *sensor);
uint32_t ODU_API odu_GetDefaultSensor(uint32_t channel, OduSensor sensors[6]);
uint32_t ODU_API odu_AdjustSensor(uint32_t kind, OduSensor sensors[6],
                                  float *values);
uint32_t ODU_API odu_PHDtoAPD(const OduPhdRecord records[LogRingSize],
                              OduApdRecord out[LogRingSize], uint32_t start,
                              uint32_t count, const OduSensor sensors[6]);
/* first receives header word 38 and second header word 4 when the result
 * is 0; neither is written otherwise. */
uint32_t ODU_API odu_CheckFirmwareFile(const char *file, int32_t *first,
                                       int32_t *second);

#ifdef __cplusplus
}
#endif

#endif
