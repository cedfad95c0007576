/* Stands in for the Windows SDK's windows.h, which Debian does not carry:
 * only what rv4410.h and host.c use, declared as the SDK declares it for
 * 32-bit and 64-bit x86. */
#ifndef ODU_TEST_SDK_WINDOWS_H
#define ODU_TEST_SDK_WINDOWS_H

#define WINAPI __stdcall
#define NULL 0
#define STD_OUTPUT_HANDLE ((DWORD)-11)

typedef struct HWND__ *HWND;
typedef void *HANDLE;
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef int BOOL;

__declspec(dllimport) HANDLE WINAPI GetStdHandle(DWORD which);
__declspec(dllimport) BOOL WINAPI
    WriteFile(HANDLE file, const void *data, DWORD size, DWORD *written,
              void *overlapped);
__declspec(dllimport) int WINAPI lstrlenA(const char *text);
__declspec(dllimport) DWORD WINAPI
    GetEnvironmentVariableA(const char *name, char *buffer, DWORD size);
__declspec(dllimport) BOOL WINAPI
    SetEnvironmentVariableA(const char *name, const char *value);
__declspec(dllimport) void WINAPI ExitProcess(UINT code);
__declspec(dllimport) int __cdecl wsprintfA(char *buffer, const char *format,
                                            ...);

#endif
