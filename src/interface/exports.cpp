// The exported functions: each looks its handle up and hands the call to one
// operation; the behaviour lives below.
#include <cstring>
#include <memory>

#include "calibration/adjustment.h"
#include "calibration/conversion.h"
#include "calibration/sensor_record.h"
#include "firmware/image_check.h"
#include "interface/connection_factory.h"
#include "interface/entry_guard.h"
#include "interface/handle_table.h"
#include "interface/library.h"
#include "interface/version_text.h"
#include "rv4410.h"

using namespace rv4410;

namespace {

// The answer to a null pointer argument. Being a Result, it can stand as one branch of the
// conditional expressions below.
constexpr Result kNull = err::kInvalidParameter;

}  // namespace

extern "C" {

void ODU_API odu_GetDllVersion(char* buffer, int32_t size) {
  // The host gets no code from this function, so the result of Guarded is dropped and an exception
  // ends the call quietly.
  Guarded([&]() -> Result {
    GetDllVersion(buffer, size);
    return 0;
  });
}

uint32_t ODU_API odu_Open(int32_t* handle, int32_t kind, const char* target,
                          const char* password) {
  return Guarded([&]() -> Result {
    if (!handle) return kNull;
    UnitHandleTable& table = Handles();
    // Only a look at the table, nothing is reserved yet. The host's variable is written before the
    // other arguments are checked: with handles 1 and 2 in use it holds 3 even if the call then
    // fails on a null password.
    const int32_t lowest = table.LowestFree();
    if (lowest == 0) return err::kNoMoreHandles;
    *handle = lowest;
    // Only kind 1 insists on a target; for kind 2 a null target is passed on as an empty string.
    if (kind == 1 && !target) return kNull;
    if (!password) return kNull;
    const std::shared_ptr<COdu> connection = CreateConnectionOfKind(kind);
    if (!connection) return err::kInvalidParameter;
    // Marked busy before it shows in the table: a call on the new handle
    // from another thread is refused until the open has finished.
    BusyScope scope(*connection);
    // Searches again under the table's lock, since another thread may have claimed the lowest slot
    // in the meantime. The number can therefore differ from the one above, and *handle is written
    // a second time.
    const int32_t slot = table.Claim(connection);
    if (slot == 0) return err::kNoMoreHandles;
    *handle = slot;
    // The inner Guarded turns an exception from Open into a code. Without it the exception would
    // leave the function past the cleanup below, and the slot would stay taken by a connection
    // that never opened.
    Result r = Guarded(
        [&] { return connection->Open(target ? target : "", password); });
    if (r != 0) {
      // The mark stays set for good: a thread that fetched this connection from the table before
      // the release still gets the busy code and cannot enter it.
      scope.KeepMarked();
      table.Release(slot, connection.get());
    }
    return r;
  });
}

// Does the steps of WithConnection by hand, because that helper clears the busy mark at the end
// and here it must remain set. Of two threads closing the same handle, one at most gets into
// Close; the other receives the busy code or, after the release, the invalid handle code.
uint32_t ODU_API odu_Close(int32_t handle) {
  return Guarded([&]() -> Result {
    const std::shared_ptr<COdu> connection = Handles().Find(handle);
    if (!connection) return err::kInvalidHandle;
    BusyScope scope(*connection);
    if (!scope.entered()) return err::kBusy;
    // An exception becomes a code here, so control still reaches the release.
    Result r = Guarded([&] { return connection->Close(); });
    // The slot is freed even when Close failed.
    scope.KeepMarked();
    // The local reference keeps the object alive past this line, which the scope needs, as it
    // refers to the connection until it is destroyed.
    Handles().Release(handle, connection.get());
    return r;
  });
}

// The pointer is tested inside the operation, so an unknown handle or a busy connection is
// reported ahead of a null argument. The same order holds for the other functions that go through
// WithConnection.
uint32_t ODU_API odu_GetStatus(int32_t handle, OduStatus* status) {
  return WithConnection(
      handle, [&](COdu& c) { return status ? c.GetStatus(status) : kNull; });
}

uint32_t ODU_API odu_GetSensor(int32_t handle, OduSensor sensors[6]) {
  return WithConnection(
      handle, [&](COdu& c) { return sensors ? c.GetSensor(sensors) : kNull; });
}

uint32_t ODU_API odu_GetUserText(int32_t handle, char* buffer, int32_t size) {
  return WithConnection(handle, [&](COdu& c) {
    return buffer ? c.GetUserText(buffer, size) : kNull;
  });
}

// Only the pointer is tested here; start and count reach the connection as the host gave them.
uint32_t ODU_API odu_GetPHD(int32_t handle, OduPhdRecord records[LogRingSize],
                            uint32_t start, uint32_t count) {
  return WithConnection(handle, [&](COdu& c) {
    return records ? c.GetPHD(records, start, count) : kNull;
  });
}

uint32_t ODU_API odu_SetIpAddress(int32_t handle,
                                  const OduIpSettings* settings) {
  return WithConnection(handle, [&](COdu& c) {
    return settings ? c.SetIpAddress(settings) : kNull;
  });
}

// Null is refused, but an empty string is not null and is handed on.
uint32_t ODU_API odu_SetPassword(int32_t handle, const char* password) {
  return WithConnection(handle, [&](COdu& c) {
    return password ? c.SetPassword(password) : kNull;
  });
}

uint32_t ODU_API odu_SetNtpServer(int32_t handle, const char* server) {
  return WithConnection(
      handle, [&](COdu& c) { return server ? c.SetNtpServer(server) : kNull; });
}

// Plain numbers are passed on as they came, here and in the setters that follow; this layer
// applies no range to them.
uint32_t ODU_API odu_SetPeriod(int32_t handle, uint32_t period) {
  return WithConnection(handle, [&](COdu& c) { return c.SetPeriod(period); });
}

uint32_t ODU_API odu_SetMode(int32_t handle, int32_t mode) {
  return WithConnection(handle, [&](COdu& c) { return c.SetMode(mode); });
}

uint32_t ODU_API odu_SetPfail(int32_t handle, int32_t pfail) {
  return WithConnection(handle, [&](COdu& c) { return c.SetPfail(pfail); });
}

uint32_t ODU_API odu_SetFanCtrl(int32_t handle, int32_t fan) {
  return WithConnection(handle, [&](COdu& c) { return c.SetFanCtrl(fan); });
}

uint32_t ODU_API odu_SetTime(int32_t handle, int32_t time) {
  return WithConnection(handle, [&](COdu& c) { return c.SetTime(time); });
}

uint32_t ODU_API odu_SetSensor(int32_t handle, const OduSensor sensors[6]) {
  return WithConnection(
      handle, [&](COdu& c) { return sensors ? c.SetSensor(sensors) : kNull; });
}

uint32_t ODU_API odu_SetUserText(int32_t handle, const char* text) {
  return WithConnection(
      handle, [&](COdu& c) { return text ? c.SetUserText(text) : kNull; });
}

uint32_t ODU_API odu_Reboot(int32_t handle) {
  return WithConnection(handle, [](COdu& c) { return c.Reboot(); });
}

uint32_t ODU_API odu_Factory(int32_t handle) {
  return WithConnection(handle, [](COdu& c) { return c.Factory(); });
}

uint32_t ODU_API odu_Reset(int32_t handle) {
  return WithConnection(handle, [](COdu& c) { return c.Reset(); });
}

uint32_t ODU_API odu_Start(int32_t handle, int32_t now) {
  return WithConnection(handle, [&](COdu& c) { return c.Start(now); });
}

uint32_t ODU_API odu_Stop(int32_t handle) {
  return WithConnection(handle, [](COdu& c) { return c.Stop(); });
}

uint32_t ODU_API odu_MeasurePHD(int32_t handle, OduPhdRecord* record) {
  return WithConnection(
      handle, [&](COdu& c) { return record ? c.MeasurePHD(record) : kNull; });
}

uint32_t ODU_API odu_SaveToFlash(int32_t handle) {
  return WithConnection(handle, [](COdu& c) { return c.SaveToFlash(); });
}

uint32_t ODU_API odu_RestorFromFlash(int32_t handle) {
  return WithConnection(handle, [](COdu& c) { return c.RestorFromFlash(); });
}

// One export serves two operations, chosen by the file argument.
uint32_t ODU_API odu_UpdateFirmware(int32_t handle, const char* file,
                                    HWND window, uint32_t message) {
  return WithConnection(handle, [&](COdu& c) -> Result {
    // Must come before strcmp, which may not be given a null pointer.
    if (!file) return kNull;
    // Only the exact text "*" selects the default fill; "*.bin", for example, is taken as a file
    // name.
    if (std::strcmp(file, "*") == 0) return c.FillSramDefault(window, message);
    return c.UpdateFirmware(file, window, message);
  });
}

// This and the functions after it take no handle: they need no connection and set no busy mark,
// and Guarded is there just to stop exceptions.
uint32_t ODU_API odu_SetSensorSum(OduSensor* sensor) {
  return Guarded([&] { return sensor ? SetSensorSum(sensor) : kNull; });
}

uint32_t ODU_API odu_CheckSensorSum(const OduSensor* sensor) {
  return Guarded([&] { return sensor ? CheckSensorSum(sensor) : kNull; });
}

uint32_t ODU_API odu_GetDefaultSensor(uint32_t channel, OduSensor sensors[6]) {
  return Guarded(
      [&] { return sensors ? GetDefaultSensor(channel, sensors) : kNull; });
}

uint32_t ODU_API odu_AdjustSensor(uint32_t kind, OduSensor sensors[6],
                                  float* values) {
  return Guarded([&]() -> Result {
    // Kinds 0 to 5 pass. The argument is unsigned, so a host's -1 arrives as 4294967295 and is
    // refused too.
    if (kind > 5) return err::kInvalidParameter;
    return sensors && values
               ? AdjustSensor(kind, sensors, values,
                              *Library::Instance().services().clock)
               : kNull;
  });
}

uint32_t ODU_API odu_PHDtoAPD(const OduPhdRecord records[LogRingSize],
                              OduApdRecord out[LogRingSize], uint32_t start,
                              uint32_t count, const OduSensor sensors[6]) {
  return Guarded([&]() -> Result {
    if (!records || !out || !sensors) return kNull;
    return PHDtoAPD(records, out, start, count, sensors);
  });
}

// Stricter than CheckFirmwareImage, which accepts null for either output. Both are written only
// after the whole image has passed; on failure they keep their old values.
uint32_t ODU_API odu_CheckFirmwareFile(const char* file, int32_t* first,
                                       int32_t* second) {
  return Guarded([&]() -> Result {
    if (!file || !first || !second) return kNull;
    return CheckFirmwareImage(file, first, second);
  });
}

}  // extern "C"
