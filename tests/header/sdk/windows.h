/* Stands in for the Windows SDK's windows.h: the window handle only,
 * declared as its windef.h declares it. */
#ifndef _WINDEF_
#define _WINDEF_
#ifdef NO_STRICT
typedef void *HANDLE;
typedef HANDLE HWND;
#else
struct HWND__ {
  int unused;
};
typedef struct HWND__ *HWND;
#endif
#endif
