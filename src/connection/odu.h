// The unit connection: every operation an export can ask of a unit, in slot
// order. Each answers that it is not offered until a connection kind
// overrides it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "link/link.h"
#include "rv4410.h"

namespace rv4410 {

class COdu {
 public:
  virtual ~COdu() = default;                                      // 0
  virtual Result Open(const char* target, const char* password);  // 1
  virtual Result Close();                                         // 2
  virtual Result GetStatus(OduStatus* status);                    // 3
  virtual Result GetSensor(OduSensor* sensors);                   // 4
  virtual Result GetUserText(char* buffer, int32_t size);         // 5
  virtual Result GetPHD(OduPhdRecord* records, uint32_t start,
                        uint32_t count);                       // 6
  virtual Result ReadWord(uint32_t address, uint32_t* value);  // 7
  virtual Result SetIpAddress(const OduIpSettings* settings);  // 8
  virtual Result SetPassword(const char* password);            // 9
  virtual Result SetNtpServer(const char* server);             // 10
  virtual Result SetPeriod(uint32_t period);                   // 11
  virtual Result SetMode(int32_t mode);                        // 12
  virtual Result SetPfail(int32_t pfail);                      // 13
  virtual Result SetFanCtrl(int32_t fan);                      // 14
  virtual Result SetTime(int32_t time);                        // 15
  virtual Result SetSensor(const OduSensor* sensors);          // 16
  virtual Result SetUserText(const char* text);                // 17
  virtual Result WriteWord(uint32_t address, uint32_t value);  // 18
  virtual Result MeasurePHD(OduPhdRecord* record);             // 19
  virtual Result Reboot();                                     // 20
  virtual Result Factory();                                    // 21
  virtual Result Reset();                                      // 22
  virtual Result Start(int32_t now);                           // 23
  virtual Result Stop();                                       // 24
  virtual Result SaveToFlash();                                // 25
  virtual Result RestorFromFlash();                            // 26
  virtual Result UpdateFirmware(const char* file, HWND window,
                                uint32_t message);                // 27
  virtual Result FillSramDefault(HWND window, uint32_t message);  // 28
  virtual Result SendLine(const char* text);                      // 29
  virtual Result ReadLine(std::string* line);                     // 30
  virtual Result Login(const char* password);                     // 31

  // Set while an export runs on this connection, so that a second call (from
  // another thread, or re-entrant from a progress window procedure) is
  // refused instead of interleaving. It stays set once the connection has
  // been closed: a call that found it just before the close is refused too.
  std::atomic<bool> busy{false};

  // An export enters: limits that span one call's lines (the low-speed
  // window) start over on the connection's link. Not a slot of its own.
  void CallStarts() {
    if (callLink_) callLink_->CallStarts();
  }

 protected:
  // The link of a connection kind that has one.
  Link* callLink_ = nullptr;
};

}  // namespace rv4410
