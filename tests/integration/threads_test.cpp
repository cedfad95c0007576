// Many host threads at once against one simulated unit: each on handles of
// its own, and several on a shared handle while one of them closes it.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "common/sim_fixture.h"
#include "integration/unit_session.h"
#include "rv4410.h"

namespace rv4410::testing {
namespace {

using odusim::testing::SimTest;

class Threads : public SimTest {};

constexpr int kThreads = 8;
constexpr int kRounds = 3;

// Opens at the same moment take different slots, and every exchange on a
// thread's own handle succeeds while the others run theirs.
TEST_F(Threads, EachOnItsOwnHandles) {
  std::vector<std::vector<int32_t>> handles(kThreads);
  std::vector<std::vector<uint32_t>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        int32_t handle = 0;
        results[t].push_back(odu_Open(&handle, ODU_CONNECTION_NETWORK,
                                      kUnitAddress, kUnitPassword));
        handles[t].push_back(handle);
        OduStatus status{};
        results[t].push_back(odu_GetStatus(handle, &status));
        char text[64];
        results[t].push_back(odu_GetUserText(handle, text, sizeof text));
        // Half the threads keep their handle open to the end, so that
        // slots are taken and freed at the same time.
        if (t % 2 == 0) results[t].push_back(odu_Close(handle));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<int32_t> kept;
  for (int t = 0; t < kThreads; ++t) {
    for (uint32_t r : results[t]) EXPECT_EQ(r, 0u) << "thread " << t;
    if (t % 2 == 0) continue;
    for (int32_t h : handles[t])
      EXPECT_TRUE(kept.insert(h).second) << "handle " << h << " given twice";
  }
  EXPECT_EQ(sim().acceptedConnections(), uint64_t{kThreads * kRounds});
  for (int32_t h : kept) EXPECT_EQ(odu_Close(h), 0u) << h;
}

// Calls on one handle from many threads: each either runs alone on the
// connection (0) or is refused (170); two inside at once would mix their
// replies and fail otherwise. The close that races them is refused until
// no call is inside, and after it the handle names nothing (6).
TEST_F(Threads, SharingOneHandle) {
  UnitSession session;
  ASSERT_EQ(session.result(), 0u);
  const int32_t handle = session.handle();
  std::atomic<int> done{0};
  std::vector<std::vector<uint32_t>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      OduStatus status{};
      for (int i = 0; i < 20; ++i)
        results[t].push_back(odu_GetStatus(handle, &status));
      ++done;
    });
  }
  std::vector<uint32_t> closes;
  std::thread closer([&] {
    while (done < kThreads / 2) std::this_thread::yield();
    for (;;) {
      const uint32_t r = odu_Close(handle);
      closes.push_back(r);
      if (r != ODU_ERROR_BUSY) break;
      std::this_thread::yield();
    }
  });
  for (auto& thread : threads) thread.join();
  closer.join();
  session.Close();  // the closer closed it; this only disarms the session

  ASSERT_FALSE(closes.empty());
  EXPECT_EQ(closes.back(), 0u) << "the close ran once no call was inside";
  int ran = 0;
  for (const auto& thread : results)
    for (uint32_t r : thread) {
      EXPECT_TRUE(r == 0 || r == ODU_ERROR_BUSY ||
                  r == ODU_ERROR_INVALID_HANDLE)
          << r;
      ran += r == 0;
    }
  EXPECT_GT(ran, 0);
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(handle, &status), ODU_ERROR_INVALID_HANDLE);
  EXPECT_EQ(sim().acceptedConnections(), 1u);
}

}  // namespace
}  // namespace rv4410::testing
