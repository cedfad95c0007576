/*
 * Maps the Registry interface onto the ANSI registry calls, with keys held as serial::RegistryKey
 * values; a key that OpenKey gives must go back to CloseKey.
 */
#include "platform/win32/registry_win32.h"

#include <windows.h>

namespace rv4410::platform {

namespace {

HKEY AsHkey(serial::RegistryKey key) {
  // kLocalMachine stands for the predefined root; any other value is an HKEY that OpenKey cast.
  return key == serial::kLocalMachine ? HKEY_LOCAL_MACHINE
                                      : reinterpret_cast<HKEY>(key);
}

}  // namespace

// Read access only: full access is refused to every standard user and every
// non-elevated administrator.
bool Win32Registry::OpenKey(serial::RegistryKey parent, const std::string& path,
                            serial::RegistryKey* key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(AsHkey(parent), path.c_str(), 0, KEY_READ, &opened) !=
      ERROR_SUCCESS)
    return false;
  *key = reinterpret_cast<serial::RegistryKey>(opened);
  return true;
}

// *size is the buffer's capacity going in and the stored byte count coming out; on failure, such
// as ERROR_MORE_DATA, it stays unchanged.
Result Win32Registry::QueryValue(serial::RegistryKey key,
                                 const std::string& name, char* buffer,
                                 uint32_t* size) {
  DWORD type = 0;
  DWORD bytes = *size;
  LONG r = RegQueryValueExA(AsHkey(key), name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer), &bytes);
  if (r != ERROR_SUCCESS) return static_cast<Result>(r);
  *size = bytes;
  return 0;
}

void Win32Registry::CloseKey(serial::RegistryKey key) {
  // The predefined root was not opened here, so it is left alone.
  if (key != serial::kLocalMachine) RegCloseKey(AsHkey(key));
}

}  // namespace rv4410::platform
