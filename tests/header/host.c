/* A host's view of rv4410.h on Windows, compiled as C and as C++.
 * WINDOWS_FIRST / WINDOWS_AFTER: where the host includes windows.h; with
 * neither, none must be reachable. */
#if defined(WINDOWS_FIRST)
#include <windows.h>
#elif !defined(WINDOWS_AFTER) && __has_include(<windows.h>)
#error "a windows.h is on the include path"
#endif

#include "rv4410.h"

#if defined(WINDOWS_AFTER)
#include <windows.h>
#endif

/* The type the export takes is the host's HWND, or what windows.h would
 * make it. */
#if defined(WINDOWS_FIRST) || defined(WINDOWS_AFTER)
typedef HWND HostWindow;
#elif defined(NO_STRICT)
typedef void *HostWindow;
#else
typedef struct HWND__ *HostWindow;
#endif

#if defined(__cplusplus) || \
    (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
/* Where the language allows the repeated typedef, HWND is always there. */
HWND odu_host_window = (HostWindow)0;
#endif

#if defined(__i386__) || defined(_M_IX86)
#define HOST_STDCALL __stdcall
#else
#define HOST_STDCALL
#endif
typedef uint32_t(HOST_STDCALL *UpdateFirmware)(int32_t, const char *,
                                               HostWindow, uint32_t);
UpdateFirmware odu_host_update_firmware(void) { return odu_UpdateFirmware; }

/* The records as the DLL lays them out, whichever compiler reads them. */
typedef char StatusSize[sizeof(OduStatus) == 376 ? 1 : -1];
typedef char PhdSize[sizeof(OduPhdRecord) == 16 ? 1 : -1];
typedef char ApdSize[sizeof(OduApdRecord) == 28 ? 1 : -1];
typedef char SensorSize[sizeof(OduSensor) == 32 ? 1 : -1];
typedef char IpSize[sizeof(OduIpSettings) == 16 ? 1 : -1];
