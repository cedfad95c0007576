/**
 * @file rv4410.h
 * @brief RV4410 host library: administer measuring units over Telnet or a
 * USB serial port.
 *
 * The same header serves `RV4410.dll` (32-bit Windows, stdcall exports) and
 * `libRV4410.so` (Linux). Texts for the result codes are in rv4410_results.h.
 *
 * @section results Result codes
 * Every function but odu_GetDllVersion() returns a result code: 0
 * (#ODU_SUCCESS) on success, otherwise a Windows error number, the same value
 * on every build. Besides the ODU_ERROR_* constants, codes of the operating
 * system pass through as the Windows numbers a Windows caller would see:
 * Windows Sockets numbers (10000 and up) from the network, system error
 * numbers from files and serial ports, Internet-transfer numbers (12000 and
 * up) from the firmware upload. odu_ResultName() and odu_ResultText() give
 * the name and meaning of every code the library produces or maps a system
 * error to; a system code outside that set reads as "UNKNOWN".
 *
 * @section buffers Buffers and null pointers
 * All records, arrays and text buffers belong to the caller; the library
 * keeps no copy and allocates nothing that outlives a call. A null pointer
 * where a record, text or handle variable is expected gives
 * #ODU_ERROR_INVALID_PARAMETER and nothing is sent. An output is left
 * unchanged on failure unless its function says otherwise. Character fields
 * of the records are fixed-width: a value that fills its field has no
 * terminating zero, so bound every read by the field's width.
 *
 * @section threads Threads
 * The library starts no thread, and every function may be called from any
 * number of threads at once. Each call runs on the caller's thread and
 * blocks until the unit has answered or the exchange has failed. Calls on
 * different handles run in parallel; odu_Open() calls at the same moment
 * get different handles. A handle serves one call at a time: a call on a
 * handle that is inside another call returns 170 (#ODU_ERROR_BUSY) and
 * changes nothing, whichever thread makes it; this includes odu_Close(),
 * which leaves the connection open, and a call made from a progress window
 * procedure during odu_UpdateFirmware() on the same handle. A call that
 * races odu_Close() on its handle either runs before the close or returns
 * 170 or 6; a connection is never closed under a call. The settings are
 * read from the environment during odu_Open(): a host that changes them
 * while another thread opens must make the two take turns itself.
 *
 * @section exchanges Exchanges with the unit and their bounds
 * A function that talks to the unit sends console lines and reads the
 * unit's reply up to its prompt. Every wait has a bound, set by the
 * environment when the connection is opened (later changes affect only
 * later odu_Open() calls):
 * - `ODU_TIMEOUT_MS` (default 3000): each wait for a byte from the unit, and
 *   each wait to send on the network (a serial write has a fixed 3000 ms).
 * - `ODU_CONNECT_TIMEOUT_MS` (default 10000): establishing the TCP
 *   connection (name resolution takes what the system resolver takes), and
 *   the FTP connection of a firmware upload.
 * - `ODU_LONG_TIMEOUT_MS` (default 180000): each wait for a byte while the
 *   unit works on a long operation (odu_Factory(), odu_Reset(),
 *   odu_SaveToFlash(), odu_RestorFromFlash(), odu_UpdateFirmware()).
 *
 * - `ODU_LOW_SPEED_LIMIT` (bytes per second, default 10; 0 turns it off)
 *   and `ODU_LOW_SPEED_TIME_MS` (default 30000): a call ends with 1460 when
 *   fewer bytes than the limit allows arrive over that time (a unit that
 *   sends a byte just inside each wait's bound, or one that only echoes
 *   what the login sends it). The time runs across all the lines of one
 *   call and starts over with each call, so the time between calls never
 *   counts. A unit at 38400 baud is far above it, and the long operations
 *   above are not watched.
 *
 * A unit that keeps sending cannot keep a call going either: a reply line
 * is capped at 64 KiB, a reply (or what is waiting unread before a line
 * goes out) at 128 KiB, a LOG reply at 128 KiB and 1 KiB a record, NUL and
 * Telnet bytes counted; past a cap the call ends with 13. A Telnet answer
 * that cannot be sent within `ODU_TIMEOUT_MS` ends the call with 1460.
 * odu_Close() therefore always ends within its logout's bounds.
 *
 * Other settings: `ODU_TELNET_PORT` (default 23) and `ODU_FTP_PORT`
 * (default 21), the unit's console and FTP ports; `ODU_SERIAL_PORT`, the
 * serial device to use instead of discovery, and `ODU_USB_VENDOR_ID` (hex,
 * default 1209), the USB vendor id that discovery looks for;
 * `ODU_FIRMWARE_PASSWORD`, the password of the unit's firmware-transfer
 * account; `ODU_TRACE`, a file to which each connection appends a
 * transcript of the console with the passwords masked.
 *
 * Any exchange with the unit can fail with:
 * - 1460 (#ODU_ERROR_TIMEOUT): no byte arrived within the bound, the unit
 *   sent slower than the low-speed limit, a Telnet answer could not be sent,
 *   or a serial write or its echo moved fewer bytes than expected;
 * - 1226 (#ODU_ERROR_GRACEFUL_DISCONNECT): the unit closed the network
 *   connection;
 * - 1167 (#ODU_ERROR_DEVICE_NOT_CONNECTED): the unit's serial port went
 *   away;
 * - 22 (#ODU_ERROR_BAD_COMMAND), 13 (#ODU_ERROR_INVALID_DATA) or 1
 *   (#ODU_ERROR_INVALID_FUNCTION): the unit answered with a "!" error line
 *   (code 1, code 3, any other code); 13 also for a reply past its cap
 *   (see above);
 * - a Windows Sockets number (for example 10054, the connection was reset)
 *   or a system error number of the serial port.
 *
 * The connection stays in its slot after a failure; close the handle when
 * the unit has gone away.
 *
 * @section times Times
 * Times are signed 32-bit counts of seconds since 1970-01-01 00:00:00 UTC.
 * Dates that such a count cannot hold (before 1970 or after
 * 2038-01-19 03:14:07 UTC) arrive from the unit as #ODU_TIME_INVALID.
 */
#ifndef RV4410_H
#define RV4410_H

#include <stdint.h>

#ifdef _WIN32
/* HWND as <windows.h> declares it (void * under NO_STRICT), so that the
   header needs no Windows SDK, before or after <windows.h>. C before C11
   rejects the typedef that a later <windows.h> repeats: there the parameter
   names the type itself. */
#if defined(_WINDEF_) || defined(__cplusplus) || \
    (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#ifndef _WINDEF_
#ifdef NO_STRICT
typedef void *HWND;
#else
struct HWND__;
typedef struct HWND__ *HWND;
#endif
#endif
#define ODU_HWND HWND
#elif defined(NO_STRICT)
#define ODU_HWND void *
#else
struct HWND__;
#define ODU_HWND struct HWND__ *
#endif
#define ODU_API __stdcall
#else
/** Calling convention of the exports: stdcall on Windows, the platform's
 * own elsewhere. */
#define ODU_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Slots of the unit's log ring, and the length of every record array of
 * odu_GetPHD() and odu_PHDtoAPD(). */
#define ODU_LOG_RING_SIZE 15000
/** The former name of #ODU_LOG_RING_SIZE, kept for existing hosts. */
#define LogRingSize ODU_LOG_RING_SIZE

/** @name Result codes
 * @{ */
/** A result code the library produces (a Windows error number, named after
 * it). Its name and meaning: odu_ResultName() and odu_ResultText() in
 * rv4410_results.h; what it means for a given call is listed at the call. */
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
/** @} */

/** @name Connection kinds: the kind argument of odu_Open()
 * @{ */
/** Telnet to the unit's console over TCP (port `ODU_TELNET_PORT`). */
#define ODU_CONNECTION_NETWORK 1
/** The unit's USB virtual serial port, 38400 baud. */
#define ODU_CONNECTION_USB 2
/** @} */

/** Time stored for a unit date outside the signed 32-bit range. */
#define ODU_TIME_INVALID ((int32_t)0x80000000)

/** The unit's status, as odu_GetStatus() fills it. 376 bytes. */
typedef struct OduStatus {
  char model[14];          /**< Model designation (offset 0). */
  char version[16];        /**< Firmware version (offset 14). */
  char serial[16];         /**< Serial number (offset 30). */
  char macAddress[18];     /**< MAC address text (offset 46). */
  uint32_t ipAddress;      /**< IPv4 address, network byte order (64);
                                0xFFFFFFFF when the unit's text is no
                                address. */
  uint32_t subnetMask;     /**< Subnet mask, network byte order (68). */
  uint32_t defaultGateway; /**< Default gateway, network byte order (72). */
  int32_t dhcp;            /**< 1 when the unit reports DHCP "Valid"
                                (76). */
  char password[64];       /**< The console password (80). */
  char ntpServer[192];     /**< Time server name or address (144). */
  int32_t measurement;     /**< 1 when logging is started (336). */
  int32_t count;           /**< Records held in the ring, at most
                                #ODU_LOG_RING_SIZE (340). */
  int32_t head;            /**< Slot the next record goes to (344); the
                                newest record is in slot head - 1. */
  int32_t tail;            /**< Slot of the oldest record (348). */
  int32_t period;          /**< Seconds between logged records (352). */
  int32_t mode;            /**< 1 "L" (the ring overwrites), 0 "S" (356). */
  int32_t pfail;           /**< 1 "C" (logging goes on after a power
                                failure), 0 "H" (360). */
  int32_t fan;             /**< 0 "H", 1 "R", 2 "A" (364). */
  int32_t next;            /**< Seconds to the next record (368). */
  int32_t time;            /**< The unit's clock (372). */
} OduStatus;

/** One logged record: raw codes; bit 15 set marks a missing value.
 * 16 bytes. */
typedef struct OduPhdRecord {
  int32_t time;     /**< When it was measured; #ODU_TIME_INVALID for a
                         date a time cannot hold. */
  uint16_t code[6]; /**< Raw code of each channel. */
} OduPhdRecord;

/** Network settings of odu_SetIpAddress(); the same layout as bytes 64 to
 * 79 of OduStatus. 16 bytes. */
typedef struct OduIpSettings {
  uint32_t ipAddress;      /**< Network byte order. */
  uint32_t subnetMask;     /**< Network byte order. */
  uint32_t defaultGateway; /**< Network byte order. */
  uint32_t dhcp;           /**< Sent to the unit as given (1: DHCP). */
} OduIpSettings;

/** Calibration record of one channel, as the unit keeps it in eight memory
 * words. 32 bytes. */
typedef struct OduSensor {
  uint32_t reserved;   /**< Word 0, kept as read. */
  uint32_t adjustTime; /**< Time of the last adjustment. */
  float rangeLow;      /**< Value of raw code 0. */
  float rangeHigh;     /**< Top of the range (raw code 4096). */
  float offset;        /**< Added after the gain. */
  float gain;          /**< Factor on the ranged value. */
  uint32_t zeroCode;   /**< Channel 5: the code that reads as 0. */
  uint32_t checksum;   /**< Sum of words 0 to 6 modulo 2^32, the singles
                            by their bit patterns. */
} OduSensor;

/** One converted record, as odu_PHDtoAPD() writes it. 28 bytes. */
typedef struct OduApdRecord {
  int32_t time;          /**< The raw record's time. */
  float value[5];        /**< Channels 0 to 4; for a missing code 999.9
                              (channels 0 and 1), 999.999, 99.9999 and
                              9.99999 (channels 2, 3 and 4). */
  uint32_t relativeCode; /**< Channel 5 less its zero code, 12 bits;
                              0xFFFF for a missing code. */
} OduApdRecord;

#ifndef _WIN32
/** A progress window on hosts without Windows (see
 * odu_CreateProgressWindow()). On Windows this is the system's HWND. */
typedef struct OduWindow *HWND;
/** The type of odu_UpdateFirmware()'s window: HWND. */
#define ODU_HWND HWND
/**
 * @brief Creates a progress window for odu_UpdateFirmware() on hosts
 * without Windows. Only the non-Windows builds have it.
 *
 * The handle is a window from its creation until odu_DestroyProgressWindow();
 * sending it a message calls `proc` synchronously on the sending thread.
 * Any other pointer, null included, is not a window. Does not talk to the
 * unit.
 * @param proc receives each message with its two parameters and `context`;
 * null makes a window that ignores its messages.
 * @param context handed to `proc` unchanged; the library does not use it.
 * @return the window, or null when no memory is left.
 */
HWND odu_CreateProgressWindow(void (*proc)(void *context, uint32_t message,
                                           uintptr_t wParam, intptr_t lParam),
                              void *context);
/**
 * @brief Destroys a window of odu_CreateProgressWindow(); a pointer that is
 * no window is ignored.
 * @param window the window; no message reaches its procedure afterwards.
 */
void odu_DestroyProgressWindow(HWND window);
#endif

/**
 * @brief Writes the library's version text (product name and version).
 *
 * Does not talk to the unit and needs no connection.
 * @param buffer receives at most `size` - 1 characters; every byte behind
 * them up to `size` is zero. A null buffer writes nothing.
 * @param size bytes available in `buffer`; below 1 nothing is written.
 */
void ODU_API odu_GetDllVersion(char *buffer, int32_t size);

/**
 * @brief Opens a connection to a unit and logs in to its console.
 *
 * Takes the lowest free handle (1 to 256). Network: connects to `target` on
 * port `ODU_TELNET_PORT` within `ODU_CONNECT_TIMEOUT_MS`, then logs in as
 * "odu"; each wait for the unit within `ODU_TIMEOUT_MS`. USB: opens
 * `ODU_SERIAL_PORT` or the serial port discovery finds for
 * `ODU_USB_VENDOR_ID`, then logs in; the dialogue pauses about 1 s before
 * it answers the login prompt. The settings are read here and hold for the
 * connection's life. A failed open closes what it opened and frees the
 * handle.
 * @param handle receives the handle tried, before anything can fail; it
 * names an open connection only when the result is 0. Untouched for 113 and
 * for a null `handle`.
 * @param kind #ODU_CONNECTION_NETWORK or #ODU_CONNECTION_USB.
 * @param target the unit's host name or dotted IPv4 address (network),
 * optionally followed by `:PORT` (1 to 65535) in place of `ODU_TELNET_PORT`;
 * not used for USB and may be null there.
 * @param password the unit's console password.
 * @retval 0 the handle names the open connection.
 * @retval 87 a null argument (`target` for the network), an unknown kind, a
 * `:PORT` that is no such port, or a password with a control byte (0x00 to 0x1F or 0x7F, refused before
 * anything is sent; or, on the network, a 0xFF byte or more than 254
 * characters).
 * @retval 113 all 256 handles are in use.
 * @retval 86 the unit rejected the password (over USB: twice).
 * @retval 1058 the login dialogue did not show the expected prompts, or
 * went on for eight times `ODU_TIMEOUT_MS` (a unit that keeps prompting;
 * over USB the pause before the first user name not counted).
 * @retval 8 no memory for the connection.
 * @retval 1118 USB: no serial port of the unit was found.
 * @retval 21 USB: the serial device does not exist.
 * @retval 5 USB: the serial port is held by another program or protected;
 * given at once, before a byte moves. On Linux the library holds a port as
 * the system's terminal programs do and honours theirs: a UUCP lock file
 * (`/run/lock/LCK..ttyUSB0`, else `/var/lock`; one whose process is gone is
 * taken over), `flock` and TIOCEXCL, all released by odu_Close(). On
 * Windows the port is opened unshared.
 * @retval 10060 network: the connection was not made within
 * `ODU_CONNECT_TIMEOUT_MS`.
 * @retval 10061 network: nothing listens at the unit's console port.
 * @retval 11001 network: the host name does not resolve (11002: not now).
 * @retval other any code of an exchange (see @ref exchanges) or of
 * the socket layer (10051, 10065, ...).
 */
uint32_t ODU_API odu_Open(int32_t *handle, int32_t kind, const char *target,
                          const char *password);
/**
 * @brief Logs out, closes the connection and frees the handle.
 *
 * Sends "LOGOUT" (its answer is not awaited beyond the echo, within
 * `ODU_TIMEOUT_MS`) and closes the socket or serial port. The handle is free
 * afterwards whatever the logout's outcome; a later odu_Open() may reuse it.
 * @param handle a handle of odu_Open().
 * @retval 0 closed.
 * @retval 6 the handle names no open connection.
 * @retval 170 the handle is inside another call; it stays open.
 */
uint32_t ODU_API odu_Close(int32_t handle);

/**
 * @brief Reads the unit's status ("STATUS").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param status receives the fields whose keys the unit's reply names; the
 * record is not cleared, and fields parsed before a failure stay stored.
 * `time` is set only when the reply has a "Date (GMT)" line before its
 * "Time (GMT)" line; otherwise it keeps what the caller put there.
 * @retval 0 read.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `status` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_GetStatus(int32_t handle, OduStatus *status);
/**
 * @brief Reads the six calibration records from the unit's memory words.
 *
 * Talks to the unit: one exchange ("APB c0"), each wait within
 * `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param sensors an array of six records; each record the reply holds is
 * overwritten. Records read before a failure stay stored.
 * @retval 0 read; every record's checksum matches.
 * @retval 13 a record's checksum does not match: that record holds the
 * words as received, later records are not read (13 also for a "!" line of
 * code 3).
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `sensors` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_GetSensor(int32_t handle, OduSensor sensors[6]);
/**
 * @brief Reads the user text kept in the unit's memory words (up to 7168
 * characters).
 *
 * Talks to the unit: the text is read in blocks of 512 characters until it
 * has ended (at most 14 exchanges), each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param buffer receives the text as strncpy copies it: a text of `size`
 * characters or more fills the buffer without a terminating zero, a shorter
 * one is followed by zeros up to `size`. On failure it holds the copy made
 * after the last complete block, or is untouched.
 * @param size bytes available in `buffer`; 0 or less copies nothing (the
 * unit is still read).
 * @retval 0 read.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `buffer` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_GetUserText(int32_t handle, char *buffer, int32_t size);
/**
 * @brief Reads logged records from the unit's ring ("LOG start, count").
 *
 * Talks to the unit: one exchange of `count` lines, each wait within
 * `ODU_TIMEOUT_MS`; a reply whose slots come out of order is asked for
 * again, up to 16 tries in all. The newest `n` records start at slot
 * (head - n) mod #ODU_LOG_RING_SIZE, head from odu_GetStatus().
 * @param handle an open connection.
 * @param records an array of #ODU_LOG_RING_SIZE records, the caller's copy
 * of the ring: ring slot s lands in records[s], so a range that crosses the
 * end of the ring wraps to records[0]. Slots outside the range are
 * untouched; records stored before a failure stay stored.
 * @param start first ring slot, taken modulo #ODU_LOG_RING_SIZE.
 * @param count number of records.
 * @retval 0 read.
 * @retval 9 the records kept coming back out of order (16 tries).
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `records` is null.
 * @retval other a failed exchange (see @ref exchanges); a failed
 * send is tried again like an out-of-order reply.
 */
uint32_t ODU_API odu_GetPHD(int32_t handle,
                            OduPhdRecord records[ODU_LOG_RING_SIZE],
                            uint32_t start, uint32_t count);
/**
 * @brief Sets the unit's network address, mask, gateway and DHCP use
 * ("SETIP").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`. The
 * unit may move to the new address; the open connection then goes quiet.
 * @param handle an open connection.
 * @param settings the new settings, addresses in network byte order.
 * @retval 0 the unit accepted them.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `settings` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetIpAddress(int32_t handle,
                                  const OduIpSettings *settings);
/**
 * @brief Sets the unit's console password ("PASSWORD").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`. The
 * new password holds from the next login; the trace masks it.
 * @param handle an open connection.
 * @param password the new password, sent without white space at either end.
 * @retval 0 set.
 * @retval 87 `password` is null; or it holds a control byte (0x00 to 0x1F
 * or 0x7F: a line break, or a byte the console would take as editing the
 * line) or one of the pairs ": ", "> " or "# " (the console ends its reply lines there, so the
 * unit's later STATUS replies would be split and could show a false
 * prompt); or it is longer than 245 characters (the command line would pass
 * 254). Nothing is sent then.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetPassword(int32_t handle, const char *password);
/**
 * @brief Sets the unit's time server ("NTP").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`. An
 * empty name (after trimming) is carried out through the unit's memory
 * words 21 and 22 instead, in four exchanges; a failure part-way leaves the
 * words written before it.
 * @param handle an open connection.
 * @param server the server's name or address, sent without white space at
 * either end.
 * @retval 0 set.
 * @retval 87 `server` is null, or holds a control byte (0x00 to 0x1F or
 * 0x7F), ": ", "> " or "# ",
 * or is longer than 250 characters; nothing is sent.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetNtpServer(int32_t handle, const char *server);
/**
 * @brief Sets the seconds between logged records ("PERIOD").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param period seconds, sent as given; the unit judges the value.
 * @retval 0 set.
 * @retval 13 the unit rejected the value.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetPeriod(int32_t handle, uint32_t period);
/**
 * @brief Sets what the ring does when full ("MODE").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param mode non-zero "L" (the ring overwrites its oldest records), 0 "S".
 * @retval 0 set.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetMode(int32_t handle, int32_t mode);
/**
 * @brief Sets what the unit does after a power failure ("PFAIL").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param pfail non-zero "C" (logging goes on), 0 "H".
 * @retval 0 set.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetPfail(int32_t handle, int32_t pfail);
/**
 * @brief Sets the unit's fan control ("FAN").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param fan 0 "H", 2 "A", any other value "R" (the codes of
 * OduStatus::fan).
 * @retval 0 set.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetFanCtrl(int32_t handle, int32_t fan);
/**
 * @brief Sets the unit's clock ("Date"), in UTC.
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param time seconds since 1970-01-01 00:00:00 UTC.
 * @retval 0 set.
 * @retval 87 a time before 1970; nothing is sent.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetTime(int32_t handle, int32_t time);
/**
 * @brief Writes the six calibration records to the unit's memory words.
 *
 * Talks to the unit: 48 exchanges, one per word, each wait within
 * `ODU_TIMEOUT_MS`. The records go as given: set their checksums first
 * (odu_SetSensorSum()), or the unit holds records that odu_GetSensor()
 * reports as 13. A failure part-way leaves the words before it written.
 * @param handle an open connection.
 * @param sensors an array of six records.
 * @retval 0 written.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `sensors` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetSensor(int32_t handle, const OduSensor sensors[6]);
/**
 * @brief Writes the user text to the unit's memory words.
 *
 * Talks to the unit: one exchange per four characters, up to the word that
 * holds the terminating zero (at most 1792), each wait within
 * `ODU_TIMEOUT_MS`. A failure part-way leaves the words before it written:
 * the unit then holds the start of the new text on the rest of the old.
 * @param handle an open connection.
 * @param text the text; characters past the 7168th are not written.
 * @retval 0 written.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `text` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SetUserText(int32_t handle, const char *text);
/**
 * @brief Restarts the unit ("REBOOT").
 *
 * Talks to the unit: sends the command and its echo within
 * `ODU_TIMEOUT_MS`; the unit does not answer but goes away, so the
 * connection is of no further use: close the handle and open again once the
 * unit is back.
 * @param handle an open connection.
 * @retval 0 sent.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed send (see @ref exchanges).
 */
uint32_t ODU_API odu_Reboot(int32_t handle);
/**
 * @brief Puts the unit into its factory state ("FACTORY").
 *
 * Talks to the unit: one exchange, each wait within `ODU_LONG_TIMEOUT_MS`.
 * @param handle an open connection.
 * @retval 0 done.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_Factory(int32_t handle);
/**
 * @brief Resets the unit ("RESET"): logging stops and the ring is emptied.
 *
 * Talks to the unit: one exchange, each wait within `ODU_LONG_TIMEOUT_MS`.
 * @param handle an open connection.
 * @retval 0 done.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_Reset(int32_t handle);
/**
 * @brief Starts logging ("START").
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param now non-zero: the first record at once ("START Now"); 0: on the
 * next whole period, the unit told the host's standard-time offset from
 * UTC (seconds west, without daylight saving).
 * @retval 0 started.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_Start(int32_t handle, int32_t now);
/**
 * @brief Stops logging ("STOP"); the records stay in the ring.
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @retval 0 stopped.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_Stop(int32_t handle);
/**
 * @brief Takes one measurement now ("MEASURE"), outside the ring.
 *
 * Talks to the unit: one exchange, each wait within `ODU_TIMEOUT_MS`.
 * @param handle an open connection.
 * @param record receives the measurement's time and six codes; what was
 * parsed before a failure stays stored.
 * @retval 0 measured.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `record` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_MeasurePHD(int32_t handle, OduPhdRecord *record);
/**
 * @brief Saves the unit's memory words and settings to its flash
 * ("FBACKUP").
 *
 * Talks to the unit: one exchange, each wait within `ODU_LONG_TIMEOUT_MS`.
 * @param handle an open connection.
 * @retval 0 saved.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_SaveToFlash(int32_t handle);
/**
 * @brief Restores the unit's memory words and settings from its flash
 * ("FRESTORE").
 *
 * Talks to the unit: one exchange, each wait within `ODU_LONG_TIMEOUT_MS`.
 * @param handle an open connection.
 * @retval 0 restored.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_RestorFromFlash(int32_t handle);
/**
 * @brief Installs a firmware image on the unit, or (file "*") has the unit
 * fill its memory words with their defaults.
 *
 * Image file, network connections only: checks the image as
 * odu_CheckFirmwareFile() does, uploads it by FTP to the unit's address on
 * port `ODU_FTP_PORT` (account "root", password `ODU_FIRMWARE_PASSWORD`,
 * within `ODU_CONNECT_TIMEOUT_MS` to connect and `ODU_TIMEOUT_MS` per
 * server reply), then runs the unit's install dialogue, each wait within
 * `ODU_LONG_TIMEOUT_MS`. A failed check or upload installs nothing; the
 * library does not remove an image it has stored on the unit.
 *
 * File "*" (exactly): resets the unit (the ring is emptied) and starts the
 * default fill, each wait within `ODU_LONG_TIMEOUT_MS`. With a progress
 * window the call waits out the fill's two minutes, one position message a
 * second.
 *
 * Progress goes to `window` as `message`, synchronously on the calling
 * thread, each only while `window` is a window: wParam 1 sets the range
 * (lParam's low word the low end, its high word the high end); wParam 0
 * sets the position (lParam). An install sets the range 0 to 110,
 * positions 5 after the check, 10 after the upload and 10 + n for the
 * unit's "(n%)" lines, and range 0 to 0 at the end, also after a failure.
 * The fill sets the range 0 to 120 (lParam 120 << 16), positions 0 to 119,
 * and lParam 0 at the end.
 * @param handle an open connection.
 * @param file path of the image file, or "*".
 * @param window the window that receives progress messages; anything that
 * is not a window (null included) receives none.
 * @param message the message number to send.
 * @retval 0 installed, or filled.
 * @retval 1 an image file on a USB connection; or a "!" line of the unit
 * (for example a wrong firmware password).
 * @retval 2 the unit found no uploaded image; or the file does not exist.
 * @retval 13 the image fails its check; or the unit rejected it.
 * @retval 3,5,32 the file's folder does not exist, the file is protected,
 * or another program holds it.
 * @retval 12002,12003,12004,12007,12014,12015,12029,12030,12031 the FTP
 * upload failed: timed out, a step refused (missing folder, store failed),
 * the FTP client failed, name not resolved, password rejected, login
 * failed, no server answered, connection aborted, connection reset.
 * @retval 6 no open connection. @retval 170 the handle is busy.
 * @retval 87 `file` is null.
 * @retval other a failed exchange (see @ref exchanges).
 */
uint32_t ODU_API odu_UpdateFirmware(int32_t handle, const char *file,
                                    ODU_HWND window, uint32_t message);
/**
 * @brief Sets a calibration record's checksum (sum of words 0 to 6).
 *
 * Pure computation: no connection, no unit.
 * @param sensor the record; only `checksum` is written.
 * @retval 0 set.
 * @retval 87 `sensor` is null.
 */
uint32_t ODU_API odu_SetSensorSum(OduSensor *sensor);
/**
 * @brief Checks a calibration record's checksum.
 *
 * Pure computation: no connection, no unit.
 * @param sensor the record; not changed.
 * @retval 0 the checksum matches.
 * @retval 13 it does not.
 * @retval 87 `sensor` is null.
 */
uint32_t ODU_API odu_CheckSensorSum(const OduSensor *sensor);
/**
 * @brief Puts one channel's calibration record to its factory default.
 *
 * Pure computation: no connection, no unit. Send the records with
 * odu_SetSensor() to make it the unit's.
 * @param channel 0 to 5.
 * @param sensors an array of six records; sensors[channel] gets its
 * default range, offset 0, gain 1, zero code 0 and a fresh checksum
 * (`reserved` and `adjustTime` keep their values). Other records are not
 * touched.
 * @retval 0 set.
 * @retval 87 a channel above 5 (nothing changes), or `sensors` is null.
 */
uint32_t ODU_API odu_GetDefaultSensor(uint32_t channel, OduSensor sensors[6]);
/**
 * @brief Calibrates one channel from readings at two reference points.
 *
 * Pure computation: no connection, no unit. Writes sensors[kind]: `gain`,
 * `offset` (kinds 0 to 4) or `zeroCode` (kind 5), `adjustTime` (the host's
 * clock) and `checksum`; nothing else. Send the records with
 * odu_SetSensor() to make them the unit's.
 * @param kind the channel, 0 to 5.
 * @param sensors an array of six records.
 * @param values kinds 0, 2, 3, 4: four singles x1, x2 (the two readings)
 * and y1, y2 (the reference values they are to give), in that order;
 * kind 1: the same four and the temperature at calibration in degrees
 * Celsius; kind 5: two, the code observed and the code wanted. Not
 * validated: pass as many as the kind takes.
 * @retval 0 fitted.
 * @retval 87 a kind above 5 (nothing changes), or a null array.
 */
uint32_t ODU_API odu_AdjustSensor(uint32_t kind, OduSensor sensors[6],
                                  float *values);
/**
 * @brief Converts logged records into engineering values.
 *
 * Pure computation: no connection, no unit. Record records[s] goes to
 * out[s] for s = (start + i) mod #ODU_LOG_RING_SIZE, i = 0 to `count` - 1;
 * other elements of `out` are untouched. A division by zero stores an
 * infinity or NaN.
 * @param records an array of #ODU_LOG_RING_SIZE raw records (as
 * odu_GetPHD() fills it).
 * @param out an array of #ODU_LOG_RING_SIZE converted records.
 * @param start first ring slot, taken modulo #ODU_LOG_RING_SIZE.
 * @param count number of records; more than #ODU_LOG_RING_SIZE converts
 * the same slots again.
 * @param sensors the six calibration records (from odu_GetSensor()).
 * @retval 0 converted.
 * @retval 87 a null array.
 */
uint32_t ODU_API odu_PHDtoAPD(const OduPhdRecord records[ODU_LOG_RING_SIZE],
                              OduApdRecord out[ODU_LOG_RING_SIZE],
                              uint32_t start, uint32_t count,
                              const OduSensor sensors[6]);
/**
 * @brief Checks a firmware image file.
 *
 * Pure computation on the file: no connection, no unit. The file is read
 * to its end, held exclusively while it is read, and closed again.
 * @param file path of the image file.
 * @param first receives header word 38 when the result is 0; not written
 * otherwise.
 * @param second receives header word 4 when the result is 0; not written
 * otherwise.
 * @retval 0 the image is valid.
 * @retval 13 too short, wrong magic or tag, or the checksum is not 0.
 * @retval 2,3,5,32 the file does not exist, its folder does not exist, it
 * is protected (or no regular file), or another program holds it.
 * @retval 87 a null argument.
 * @retval other a system error number of the file's open or read.
 */
uint32_t ODU_API odu_CheckFirmwareFile(const char *file, int32_t *first,
                                       int32_t *second);

#ifdef __cplusplus
}
#endif

#endif
