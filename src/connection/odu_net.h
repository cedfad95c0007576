// The network connection: the console over Telnet, and the console line
// engine and every command, which the USB serial connection inherits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "connection/odu.h"
#include "connection/odu_socket.h"
#include "connection/settings.h"
#include "connection/trace.h"

namespace rv4410 {

class COduNet : public COdu {
 public:
  COduNet();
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

  // Reads the reply in line pairs until the prompt: an empty first line is
  // skipped (or ends the reading with its read's failure), the prompt ends it
  // with its read's result, and each other line is joined with the next and
  // handed to onPair, whose non-zero result ends the reading.
  Result ReadPairsUntilPrompt(
      const std::function<Result(const std::string& joined)>& onPair);

  const Settings& settings() const { return settings_; }

  COduSocket socket;

 protected:
  friend class LongOperation;
  Settings settings_;
  ConsoleTrace trace_;
  // Bound on each byte from the unit; raised while a long operation runs.
  int byteTimeoutMs_;

 private:
  // ReadByte when nothing is buffered: one bounded receive.
  Result ReceiveByte(uint8_t* byte);
  // The byte to the trace and the Telnet processor.
  Result HandOut(uint8_t* byte);
};

// While alive, replies may take up to the long-operation bound per byte: the
// unit is silent for minutes while it writes flash or installs firmware.
class LongOperation {
 public:
  explicit LongOperation(COduNet& connection)
      : connection_(connection), saved_(connection.byteTimeoutMs_) {
    connection_.byteTimeoutMs_ = connection_.settings_.longTimeoutMs;
  }
  ~LongOperation() { connection_.byteTimeoutMs_ = saved_; }
  LongOperation(const LongOperation&) = delete;
  LongOperation& operator=(const LongOperation&) = delete;

 private:
  COduNet& connection_;
  int saved_;
};

// 87 for a text that is no single console line (null, CR or LF inside); both
// transports check every line here before anything is sent.
Result ValidateConsoleLine(const char* text);

}  // namespace rv4410
