// The DLL as a Windows host loads it: LoadLibrary and GetProcAddress only.
#pragma once

#include <windows.h>

#include "rv4410.h"

// Constructing it loads the library, then fills one function pointer per listed export; nothing
// here unloads the module, so the pointers stay usable between tests.
class Dll {
 public:
  static Dll& Get() {
    static Dll dll;
    return dll;
  }
  // Null when the load failed; check it before calling through a member.
  HMODULE module() const { return module_; }
  template <class F>
  F Proc(const char* name) const {
    // Going through void (*)() keeps GCC's cast-function-type warning quiet; an export that is not
    // found gives a null pointer.
    return reinterpret_cast<F>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  // Declared first: the procedures below are resolved from it.
  HMODULE module_ = LoadLibraryA("RV4410.dll");

 public:
// ODU_PROC(odu_Open) looks up "odu_Open"; the :: takes the type from the header's function, not
// from the member being declared.
#define ODU_PROC(name) decltype(&::name) name = Proc<decltype(&::name)>(#name)
  ODU_PROC(odu_GetDllVersion);
  ODU_PROC(odu_Open);
  ODU_PROC(odu_Close);
  ODU_PROC(odu_GetStatus);
  ODU_PROC(odu_GetSensor);
  ODU_PROC(odu_GetUserText);
  ODU_PROC(odu_GetPHD);
  ODU_PROC(odu_SetIpAddress);
  ODU_PROC(odu_SetPassword);
  ODU_PROC(odu_SetNtpServer);
  ODU_PROC(odu_SetPeriod);
  ODU_PROC(odu_SetMode);
  ODU_PROC(odu_SetPfail);
  ODU_PROC(odu_SetFanCtrl);
  ODU_PROC(odu_SetTime);
  ODU_PROC(odu_SetSensor);
  ODU_PROC(odu_SetUserText);
  ODU_PROC(odu_Reboot);
  ODU_PROC(odu_Factory);
  ODU_PROC(odu_Reset);
  ODU_PROC(odu_Start);
  ODU_PROC(odu_Stop);
  ODU_PROC(odu_MeasurePHD);
  ODU_PROC(odu_SaveToFlash);
  ODU_PROC(odu_RestorFromFlash);
  ODU_PROC(odu_UpdateFirmware);
  ODU_PROC(odu_SetSensorSum);
  ODU_PROC(odu_CheckSensorSum);
  ODU_PROC(odu_GetDefaultSensor);
  ODU_PROC(odu_AdjustSensor);
  ODU_PROC(odu_PHDtoAPD);
  ODU_PROC(odu_CheckFirmwareFile);
#undef ODU_PROC
};
