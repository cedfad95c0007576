// The network connection: a Telnet link and a console over it. Every
// operation is forwarded to its command; the USB serial connection inherits
// them and brings its own link.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/settings.h"
#include "commands/commands.h"
#include "connection/odu.h"
#include "console/console.h"
#include "console/trace.h"
#include "firmware/transfer.h"
#include "link/telnet/telnet_link.h"
#include "platform/services.h"

namespace rv4410 {

class COduNet : public COdu {
 public:
  // The services must outlive the connection.
  COduNet(const Settings& settings, const platform::Services& services,
          TraceFiles& traces);
  ~COduNet() override;

  Result Open(const char* target, const char* password) override;
  Result Close() override;
  Result GetStatus(OduStatus* status) override;
  Result GetSensor(OduSensor* sensors) override;
  Result GetUserText(char* buffer, int32_t size) override;
  Result GetPHD(OduPhdRecord* records, uint32_t start, uint32_t count) override;
  Result ReadWord(uint32_t address, uint32_t* value) override;
  Result SetIpAddress(const OduIpSettings* settings) override;
  Result SetPassword(const char* password) override;
  Result SetNtpServer(const char* server) override;
  Result SetPeriod(uint32_t period) override;
  Result SetMode(int32_t mode) override;
  Result SetPfail(int32_t pfail) override;
  Result SetFanCtrl(int32_t fan) override;
  Result SetTime(int32_t time) override;
  Result SetSensor(const OduSensor* sensors) override;
  Result SetUserText(const char* text) override;
  Result WriteWord(uint32_t address, uint32_t value) override;
  Result MeasurePHD(OduPhdRecord* record) override;
  Result Reboot() override;
  Result Factory() override;
  Result Reset() override;
  Result Start(int32_t now) override;
  Result Stop() override;
  Result SaveToFlash() override;
  Result RestorFromFlash() override;
  Result UpdateFirmware(const char* file, HWND window,
                        uint32_t message) override;
  Result FillSramDefault(HWND window, uint32_t message) override;
  Result SendLine(const char* text) override;
  Result ReadLine(std::string* line) override;
  Result Login(const char* password) override;

  virtual Result ReadByte(uint8_t* byte);       // 32
  virtual Result Execute(const char* command);  // 33
  virtual int32_t IsPrompt(const char* line);   // 34

  const Settings& settings() const { return settings_; }
  // The Telnet link (a network connection's own; the serial connection
  // never asks), also for a test that connects without the login.
  TelnetLink& link() { return static_cast<TelnetLink&>(*link_); }

 protected:
  // A connection of another kind: the same console over its own link,
  // which it makes with the trace it is given.
  using MakeLink = std::function<std::unique_ptr<Link>(
      const platform::Services& services, ByteTap& trace)>;
  COduNet(const Settings& settings, const platform::Services& services,
          TraceFiles& traces, const MakeLink& makeLink);

  Console& console() { return console_; }

  // Members in order of construction; destruction runs backwards, so the
  // link closes before the trace writes its last line.
  const Settings settings_;
  // Looked up at each use: a test may put a fake in while the connection
  // is open.
  const platform::Services& services_;
  ConsoleTrace trace_;
  const std::unique_ptr<Link> link_;

 private:
  commands::FirmwareServices firmwareServices() const;

  Console console_;
};

}  // namespace rv4410
