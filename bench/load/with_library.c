/* The same start with libRV4410.so loaded and one call into it. */
#include "rv4410.h"

int main(void) {
  char version[64];
  odu_GetDllVersion(version, (int32_t)sizeof version);
  return version[0] == '\0';
}
