// FreeLibrary with connections still open: the library destroys them as it
// unloads (inside the loader's lock, where a hang or a crash would show),
// without logging out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sim_unit.h"

namespace {

using win32test::ScopedEnv;
using win32test::SimUnit;

template <class F>
F ProcOf(HMODULE module, const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

TEST(Unload, DestroysOpenConnectionsWithoutLoggingOut) {
  ASSERT_SIM_UNIT();
  char temp[MAX_PATH], dllPath[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  GetModuleFileNameA(Dll::Get().module(), dllPath, sizeof dllPath);
  // A copy loads as a module of its own, which the suite's DLL is not.
  const std::string copy = std::string(temp) + "rv4410_unload_copy.dll";
  const std::string tracePath = std::string(temp) + "rv4410_unload_trace.log";
  ASSERT_TRUE(CopyFileA(dllPath, copy.c_str(), FALSE)) << GetLastError();
  DeleteFileA(tracePath.c_str());
  {
    ScopedEnv trace("ODU_TRACE", tracePath);
    HMODULE module = LoadLibraryA(copy.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    auto open = ProcOf<decltype(&odu_Open)>(module, "odu_Open");
    auto status = ProcOf<decltype(&odu_GetStatus)>(module, "odu_GetStatus");
    int32_t net = 0, usb = 0;
    ASSERT_EQ(open(&net, ODU_CONNECTION_NETWORK, "127.0.0.1",
                   SimUnit::Password().c_str()),
              0u);
    ASSERT_EQ(open(&usb, ODU_CONNECTION_USB, "", SimUnit::Password().c_str()),
              0u);
    OduStatus s{};
    EXPECT_EQ(status(net, &s), 0u);
    EXPECT_EQ(status(usb, &s), 0u);
    EXPECT_TRUE(FreeLibrary(module)) << GetLastError();
  }
  std::ifstream in(tracePath, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // (A login that finds the console still logged in sends one before.)
  const size_t lastStatus = all.rfind("> STATUS");
  ASSERT_NE(lastStatus, std::string::npos) << all;
  EXPECT_EQ(all.find("> LOGOUT", lastStatus), std::string::npos) << all;
  DeleteFileA(copy.c_str());
  DeleteFileA(tracePath.c_str());
}

}  // namespace
