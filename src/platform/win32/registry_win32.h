// The registry of this Windows, behind the discovery's Registry interface.
#pragma once

#include "platform/registry.h"

namespace rv4410::platform {

class Win32Registry : public serial::Registry {
 public:
  bool OpenKey(serial::RegistryKey parent, const std::string& path,
               serial::RegistryKey* key) override;
  Result QueryValue(serial::RegistryKey key, const std::string& name,
                    char* buffer, uint32_t* size) override;
  void CloseKey(serial::RegistryKey key) override;
};

}  // namespace rv4410::platform
