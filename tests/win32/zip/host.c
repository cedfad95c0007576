/* A host program as a Windows developer writes one, built from the release
 * zip alone (rv4410.h and an import library) with mingw gcc, and with clang
 * in MSVC mode and lld-link. It uses the Windows API only, no C runtime, so
 * the MSVC build needs no runtime library.
 *
 * HOST_TARGETS: network targets separated by ";"; one line each:
 *   TARGET: RESULT MODEL SERIAL     (RESULT 0: status read)
 *   TARGET: RESULT                  (the open failed)
 * HOST_PASSWORD: the console password.
 * HOST_TELNET_PORT: if set, put into ODU_TELNET_PORT with
 * SetEnvironmentVariableA before the first odu_Open, as .NET or Delphi hosts
 * do. Exit status 0 when every line was written. */
#include <windows.h>

#include "rv4410.h"

static void Print(const char *text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)lstrlenA(text),
            &written, NULL);
}

/* The unit's fixed-size text fields need not end in a zero. */
static void CopyField(char *to, const char *from, int size) {
  int i = 0;
  for (; i < size && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
}

static void Report(const char *target, const char *password) {
  char line[512], model[15], serial[17];
  int32_t handle = 0;
  OduStatus status;
  uint32_t result = odu_Open(&handle, ODU_CONNECTION_NETWORK, target, password);
  if (result == 0) {
    result = odu_GetStatus(handle, &status);
    odu_Close(handle);
  }
  if (result != 0) {
    wsprintfA(line, "%s: %lu\n", target, (unsigned long)result);
  } else {
    CopyField(model, status.model, sizeof status.model);
    CopyField(serial, status.serial, sizeof status.serial);
    wsprintfA(line, "%s: 0 %s %s\n", target, model, serial);
  }
  Print(line);
}

static int Run(void) {
  char targets[1024], password[128], port[16], version[128], line[200];
  char *next, *end;
  if (!GetEnvironmentVariableA("HOST_TARGETS", targets, sizeof targets) ||
      !GetEnvironmentVariableA("HOST_PASSWORD", password, sizeof password)) {
    Print("HOST_TARGETS and HOST_PASSWORD must be set\n");
    return 2;
  }
  if (GetEnvironmentVariableA("HOST_TELNET_PORT", port, sizeof port))
    SetEnvironmentVariableA("ODU_TELNET_PORT", port);
  odu_GetDllVersion(version, sizeof version);
  wsprintfA(line, "version: %s\n", version);
  Print(line);
  for (next = targets; *next; next = end) {
    end = next;
    while (*end && *end != ';') ++end;
    if (*end) *end++ = 0;
    Report(next, password);
  }
  return 0;
}

#ifdef HOST_WITHOUT_RUNTIME
void __cdecl mainCRTStartup(void) { ExitProcess((UINT)Run()); }
#else
int main(void) { return Run(); }
#endif
