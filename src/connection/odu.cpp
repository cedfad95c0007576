/*
 * Supplies the fallback body of each connection operation: it does no work, sends nothing and
 * returns a fixed failure code. A connection kind overrides the operations it offers, and virtual
 * dispatch leads a call there; whatever the kind leaves out lands here. The parameters are unnamed
 * because none is read or written, so a caller's output buffers keep what they held.
 */
#include "connection/odu.h"

namespace rv4410 {

Result COdu::Open(const char*, const char*) { return err::kInvalidFunction; }
// Fails like the rest, so a kind that can be opened needs its own Close before a caller can see
// one succeed.
Result COdu::Close() { return err::kInvalidFunction; }
Result COdu::GetStatus(OduStatus*) { return err::kInvalidFunction; }
Result COdu::GetSensor(OduSensor*) { return err::kInvalidFunction; }
Result COdu::GetUserText(char*, int32_t) { return err::kInvalidFunction; }
Result COdu::GetPHD(OduPhdRecord*, uint32_t, uint32_t) {
  return err::kInvalidFunction;
}
Result COdu::ReadWord(uint32_t, uint32_t*) { return err::kInvalidFunction; }
Result COdu::SetIpAddress(const OduIpSettings*) {
  return err::kInvalidFunction;
}
Result COdu::SetPassword(const char*) { return err::kInvalidFunction; }
Result COdu::SetNtpServer(const char*) { return err::kInvalidFunction; }
Result COdu::SetPeriod(uint32_t) { return err::kInvalidFunction; }
Result COdu::SetMode(int32_t) { return err::kInvalidFunction; }
Result COdu::SetPfail(int32_t) { return err::kInvalidFunction; }
Result COdu::SetFanCtrl(int32_t) { return err::kInvalidFunction; }
Result COdu::SetTime(int32_t) { return err::kInvalidFunction; }
Result COdu::SetSensor(const OduSensor*) { return err::kInvalidFunction; }
Result COdu::SetUserText(const char*) { return err::kInvalidFunction; }
Result COdu::WriteWord(uint32_t, uint32_t) { return err::kInvalidFunction; }
Result COdu::MeasurePHD(OduPhdRecord*) { return err::kInvalidFunction; }
Result COdu::Reboot() { return err::kInvalidFunction; }
Result COdu::Factory() { return err::kInvalidFunction; }
Result COdu::Reset() { return err::kInvalidFunction; }
Result COdu::Start(int32_t) { return err::kInvalidFunction; }
Result COdu::Stop() { return err::kInvalidFunction; }
Result COdu::SaveToFlash() { return err::kInvalidFunction; }
Result COdu::RestorFromFlash() { return err::kInvalidFunction; }
Result COdu::UpdateFirmware(const char*, HWND, uint32_t) {
  return err::kInvalidFunction;
}
Result COdu::FillSramDefault(HWND, uint32_t) { return err::kInvalidFunction; }
// The line primitives and the login fail with codes of their own, which lets a caller tell a
// connection without console traffic from an operation that is not offered.
Result COdu::SendLine(const char*) { return err::kWriteFault; }
Result COdu::ReadLine(std::string*) { return err::kReadFault; }
Result COdu::Login(const char*) { return err::kAccessDenied; }

}  // namespace rv4410
