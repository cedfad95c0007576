/* Prints a DLL's version record as the version API reads it:
 *   FIXED FILE-VERSION PRODUCT-VERSION     (a.b.c.d each)
 *   NAME=VALUE                             for each string of the record */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

/* Each name gets a line of output, with its value or with "missing". */
static const char *const kNames[] = {"CompanyName", "FileDescription",
                                     "FileVersion", "LegalCopyright",
                                     "ProductName", "ProductVersion"};

/* Exit status 2 means a wrong number of arguments and 1 a record that is absent or cannot be read.
   Missing strings still end with 0. */
int main(int argc, char **argv) {
  DWORD ignored = 0, size;
  char *record;
  VS_FIXEDFILEINFO *fixed = NULL;
  WORD *translation = NULL;
  UINT length = 0;
  size_t i;
  if (argc != 2) return 2;
  size = GetFileVersionInfoSizeA(argv[1], &ignored);
  if (size == 0) return 1;
  record = malloc(size);
  /* The order matters: the queries search the buffer that GetFileVersionInfoA fills, and their
     results point into it. */
  if (!record || !GetFileVersionInfoA(argv[1], 0, size, record) ||
      !VerQueryValueA(record, "\\", (void **)&fixed, &length) ||
      !VerQueryValueA(record, "\\VarFileInfo\\Translation",
                      (void **)&translation, &length))
    return 1;
  /* High word, then low word: 0x00030002 prints as 3.2. */
  printf("FIXED %lu.%lu.%lu.%lu %lu.%lu.%lu.%lu\n",
         fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
         fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF,
         fixed->dwProductVersionMS >> 16, fixed->dwProductVersionMS & 0xFFFF,
         fixed->dwProductVersionLS >> 16, fixed->dwProductVersionLS & 0xFFFF);
  for (i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    char query[128];
    char *text = NULL;
    /* The block name comes from the record's own first translation: language 0x0400 with code page
       0 gives 04000000. */
    snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s",
             translation[0], translation[1], kNames[i]);
    /* The precision keeps printf within the value even if no terminator ends it. */
    if (VerQueryValueA(record, query, (void **)&text, &length))
      printf("%s=%.*s\n", kNames[i], (int)length, text);
    else
      printf("%s: missing\n", kNames[i]);
  }
  return 0;
}
