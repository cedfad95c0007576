// The native simulated unit that run_with_sim.sh starts for the Windows
// program: where to find it, and a connection that closes itself.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dll.h"
#include "win32_support.h"

namespace win32test {

// What run_with_sim.sh exported; empty when the program runs without it.
struct SimUnit {
  static std::string Password() { return Env("ODU_TEST_PASSWORD"); }
  static std::string DiscoveredPort() {
    return Env("ODU_TEST_DISCOVERED_PORT");
  }
  static std::string DirectPort() { return Env("ODU_TEST_DIRECT_PORT"); }
  // A COM port whose other end never answers.
  static std::string SilentPort() { return Env("ODU_TEST_SILENT_PORT"); }
  static std::string FtpRoot() { return Env("ODU_TEST_FTP_ROOT"); }
  static bool Present() {
    return !Env("ODU_TELNET_PORT").empty() && !Password().empty();
  }
};

// Run outside run_with_sim.sh, these tests fail rather than pass unseen.
#define ASSERT_SIM_UNIT()                                              \
  ASSERT_TRUE(::win32test::SimUnit::Present())                         \
      << "no simulated unit: run the program through run_with_sim.sh"; \
  ASSERT_NE(Dll::Get().module(), nullptr) << GetLastError()

// One open connection; closed when it goes.
class Connection {
 public:
  Connection() = default;
  ~Connection() { Close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  uint32_t Open(int32_t kind, const std::string& password) {
    Close();
    int32_t h = 0;
    const uint32_t r =
        Dll::Get().odu_Open(&h, kind, "127.0.0.1", password.c_str());
    if (r == 0) handle_ = h;
    return r;
  }
  uint32_t Close() {
    if (handle_ == 0) return 0;
    const uint32_t r = Dll::Get().odu_Close(handle_);
    handle_ = 0;
    return r;
  }
  int32_t handle() const { return handle_; }

 private:
  int32_t handle_ = 0;
};

// The status field as text: the record's character fields carry no
// terminator when their text fills them.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace win32test
