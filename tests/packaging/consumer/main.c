/* Reads a unit's status through the installed library:
 *   consumer HOST PASSWORD  (the port from ODU_TELNET_PORT) */
#include <rv4410.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: consumer HOST PASSWORD\n");
    return 2;
  }
  int32_t handle = 0;
  uint32_t result = odu_Open(&handle, ODU_CONNECTION_NETWORK, argv[1], argv[2]);
  if (result != ODU_SUCCESS) {
    fprintf(stderr, "odu_Open: %u\n", result);
    return 1;
  }
  OduStatus status = {0};
  result = odu_GetStatus(handle, &status);
  odu_Close(handle);
  if (result != ODU_SUCCESS) {
    fprintf(stderr, "odu_GetStatus: %u\n", result);
    return 1;
  }
  printf("serial %.*s count %d\n", (int)sizeof status.serial, status.serial,
         (int)status.count);
  return 0;
}
