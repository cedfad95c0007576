// The DLL from several host threads at once, and caller text with control
// bytes, over Wine: the same rules as the Linux build.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "sim_unit.h"

namespace {

using win32test::Connection;
using win32test::SimUnit;

// Threads on their own handles and on one shared handle: the opens get
// different handles, the shared handle serves one call at a time (170 for
// the others), and every call on an own handle succeeds.
TEST(Threads, OwnHandlesAndASharedOne) {
  ASSERT_SIM_UNIT();
  Dll& dll = Dll::Get();
  Connection shared;
  ASSERT_EQ(shared.Open(ODU_CONNECTION_NETWORK, SimUnit::Password()), 0u);
  constexpr int kThreads = 6;
  std::vector<std::vector<uint32_t>> own(kThreads), onShared(kThreads);
  std::vector<int32_t> handles(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Connection mine;
      own[t].push_back(mine.Open(ODU_CONNECTION_NETWORK, SimUnit::Password()));
      handles[t] = mine.handle();
      OduStatus status{};
      for (int i = 0; i < 5; ++i) {
        own[t].push_back(dll.odu_GetStatus(mine.handle(), &status));
        onShared[t].push_back(dll.odu_GetStatus(shared.handle(), &status));
      }
      own[t].push_back(mine.Close());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<int32_t> distinct(handles.begin(), handles.end());
  EXPECT_EQ(distinct.size(), size_t{kThreads});
  for (int t = 0; t < kThreads; ++t) {
    for (uint32_t r : own[t]) EXPECT_EQ(r, 0u) << "thread " << t;
    for (uint32_t r : onShared[t])
      EXPECT_TRUE(r == 0 || r == ODU_ERROR_BUSY) << "thread " << t << ": " << r;
  }
  EXPECT_EQ(shared.Close(), 0u);
}

TEST(ControlBytes, AreRefusedOnBothKinds) {
  ASSERT_SIM_UNIT();
  Dll& dll = Dll::Get();
  const char* const hostile[] = {"\x7f\x7f\x7f\x7fPERIOD 4242",
                                 "ab\b\bPERIOD 4242", "\x15PERIOD 4242",
                                 "a\tb"};
  for (int32_t kind : {ODU_CONNECTION_NETWORK, ODU_CONNECTION_USB}) {
    for (const char* text : hostile) {
      int32_t h = 0;
      EXPECT_EQ(dll.odu_Open(&h, kind, "127.0.0.1", text),
                ODU_ERROR_INVALID_PARAMETER)
          << kind;
    }
    Connection unit;
    ASSERT_EQ(unit.Open(kind, SimUnit::Password()), 0u) << kind;
    for (const char* text : hostile) {
      EXPECT_EQ(dll.odu_SetNtpServer(unit.handle(), text),
                ODU_ERROR_INVALID_PARAMETER)
          << kind;
      EXPECT_EQ(dll.odu_SetPassword(unit.handle(), text),
                ODU_ERROR_INVALID_PARAMETER)
          << kind;
    }
    OduStatus status{};
    EXPECT_EQ(dll.odu_GetStatus(unit.handle(), &status), 0u) << kind;
    EXPECT_NE(status.period, 4242) << kind;
  }
}

}  // namespace
