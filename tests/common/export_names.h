// The exports in ordinal order (ordinal = index + 1).
#pragma once

// Gives the exported name for an ordinal, from odu_GetDllVersion at 1 to odu_CheckFirmwareFile at
// 32. Inserting or moving a name shifts the ordinals after it, and removing one without changing
// the size leaves a null last entry.
inline constexpr const char* kExportNames[32] = {
    "odu_GetDllVersion",   "odu_Open",           "odu_Close",
    "odu_GetStatus",       "odu_GetSensor",      "odu_GetUserText",
    "odu_GetPHD",          "odu_SetIpAddress",   "odu_SetPassword",
    "odu_SetNtpServer",    "odu_SetPeriod",      "odu_SetMode",
    "odu_SetPfail",        "odu_SetFanCtrl",     "odu_SetTime",
    "odu_SetSensor",       "odu_SetUserText",    "odu_Reboot",
    "odu_Factory",         "odu_Reset",          "odu_Start",
    "odu_Stop",            "odu_MeasurePHD",     "odu_SaveToFlash",
    "odu_RestorFromFlash", "odu_UpdateFirmware", "odu_SetSensorSum",
    "odu_CheckSensorSum",  "odu_GetDefaultSensor", "odu_AdjustSensor",
    "odu_PHDtoAPD",        "odu_CheckFirmwareFile"};
