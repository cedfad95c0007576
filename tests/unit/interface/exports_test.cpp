/*
 * Calls the exported C functions against connections whose behaviour is a replaceable hook.
 * Install puts such a connection into the process-wide handle table, an export looks it up by
 * number and calls the virtual method, and the hook decides what comes back or what happens
 * meanwhile. The tests pin down the order of the handle and argument checks, how results and
 * exceptions are passed on, and that a connection in use refuses further calls. The table is
 * shared between tests, so the fixture empties it after each one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "connection/odu.h"
#include "interface/handle_table.h"
#include "rv4410.h"

// Defined in a C source file, hence the C linkage. It returns nonzero when the record sizes and
// offsets seen by a C compiler are the expected ones.
extern "C" int odu_c_header_layout_ok(void);

namespace rv4410 {
namespace {

// A connection whose every operation runs a hook, to see what the exports
// pass down and how they treat what comes back.
class HookedConnection : public COdu {
 public:
  std::function<Result()> hook = [] { return Result{0}; };
  int closes = 0;
  // Not owned. Where it is set, the vector must outlive the connection, because the destructor
  // writes to it.
  std::vector<const char*>* destroyed = nullptr;

  ~HookedConnection() override {
    if (destroyed) destroyed->push_back("destroyed");
  }
  Result Close() override {
    // Counted before the hook runs, so an attempt counts even if the hook fails or throws.
    ++closes;
    return hook();
  }
  Result GetStatus(OduStatus*) override { return hook(); }
  Result Stop() override { return hook(); }
  // The offsets 1000 and 2000 reveal which of the two methods an export chose: with the default
  // hook the results are 1000 and 2000.
  Result FillSramDefault(HWND, uint32_t) override {
    return 1000 + hook().code();
  }
  Result UpdateFirmware(const char*, HWND, uint32_t) override {
    return 2000 + hook().code();
  }
};

class ExportsTest : public ::testing::Test {
 protected:
  void TearDown() override { Handles().ReleaseAll(); }

  // The table owns the connection; the returned pointer is valid until the handle is closed or
  // released.
  HookedConnection* Install(int32_t handle) {
    auto connection = std::make_unique<HookedConnection>();
    HookedConnection* raw = connection.get();
    Handles().Put(handle, std::move(connection));
    return raw;
  }
};

TEST_F(ExportsTest, HeaderIsUsableFromC) {
  EXPECT_TRUE(odu_c_header_layout_ok());
}

TEST_F(ExportsTest, HandlesThatNameNoConnectionGiveInvalidHandle) {
  Install(5);
  Handles().Release(5);
  OduStatus status{};
  OduSensor sensors[6]{};
  OduPhdRecord record{};
  OduIpSettings ip{};
  char text[8];
  // 0, -1 and 257 lie outside the slots 1 to 256, 5 was used and released, and 256 is a real slot
  // that is empty. All must give the same answer.
  for (int32_t handle : {0, -1, 257, 5, 256}) {
    const std::vector<uint32_t> results = {
        odu_Close(handle),
        odu_GetStatus(handle, &status),
        odu_GetSensor(handle, sensors),
        odu_GetUserText(handle, text, 8),
        odu_GetPHD(handle, &record, 0, 1),
        odu_SetIpAddress(handle, &ip),
        odu_SetPassword(handle, "x"),
        odu_SetNtpServer(handle, "x"),
        odu_SetPeriod(handle, 1),
        odu_SetMode(handle, 1),
        odu_SetPfail(handle, 1),
        odu_SetFanCtrl(handle, 1),
        odu_SetTime(handle, 1),
        odu_SetSensor(handle, sensors),
        odu_SetUserText(handle, "x"),
        odu_Reboot(handle),
        odu_Factory(handle),
        odu_Reset(handle),
        odu_Start(handle, 1),
        odu_Stop(handle),
        odu_MeasurePHD(handle, &record),
        odu_SaveToFlash(handle),
        odu_RestorFromFlash(handle),
        odu_UpdateFirmware(handle, "*", nullptr, 0)};
    for (size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(results[i], 6u) << "handle " << handle << " export #" << i;
  }
}

TEST_F(ExportsTest, OpenWithAnUnknownKindTakesNoSlot) {
  Install(1);
  Install(2);
  for (int32_t kind : {0, 3, -1}) {
    int32_t handle = -7;
    EXPECT_EQ(odu_Open(&handle, kind, "127.0.0.1", "pw"), 87u);
    // The handle is written even though the open fails, yet the slot stays empty, so the same
    // number comes up again for the next kind.
    EXPECT_EQ(handle, 3) << "the lowest free slot was tried";
    EXPECT_EQ(Handles().Lookup(3), nullptr);
  }
}

TEST_F(ExportsTest, OpenWithEverySlotTakenLeavesTheHandleAlone) {
  // With all 256 slots taken there is no number to hand out, so the caller's variable keeps its
  // value, unlike after an unknown kind.
  for (int32_t h = 1; h <= 256; ++h) Install(h);
  int32_t handle = -7;
  EXPECT_EQ(odu_Open(&handle, 1, "127.0.0.1", "pw"), 113u);
  EXPECT_EQ(handle, -7);
}

TEST_F(ExportsTest, NullPointersGiveInvalidParameterAfterTheHandleCheck) {
  Install(1);
  EXPECT_EQ(odu_Open(nullptr, 1, "127.0.0.1", "pw"), 87u);
  EXPECT_EQ(odu_GetStatus(1, nullptr), 87u);
  // Handle 9 has no connection and the pointer is null as well: the handle error wins.
  EXPECT_EQ(odu_GetStatus(9, nullptr), 6u);
  EXPECT_EQ(odu_GetSensor(1, nullptr), 87u);
  EXPECT_EQ(odu_GetUserText(1, nullptr, 4), 87u);
  EXPECT_EQ(odu_GetPHD(1, nullptr, 0, 1), 87u);
  EXPECT_EQ(odu_SetIpAddress(1, nullptr), 87u);
  EXPECT_EQ(odu_SetPassword(1, nullptr), 87u);
  EXPECT_EQ(odu_SetNtpServer(1, nullptr), 87u);
  EXPECT_EQ(odu_SetSensor(1, nullptr), 87u);
  EXPECT_EQ(odu_SetUserText(1, nullptr), 87u);
  EXPECT_EQ(odu_MeasurePHD(1, nullptr), 87u);
  EXPECT_EQ(odu_UpdateFirmware(1, nullptr, nullptr, 0), 87u);
  EXPECT_EQ(odu_SetSensorSum(nullptr), 87u);
  EXPECT_EQ(odu_CheckSensorSum(nullptr), 87u);
  EXPECT_EQ(odu_GetDefaultSensor(0, nullptr), 87u);
  EXPECT_EQ(odu_PHDtoAPD(nullptr, nullptr, 0, 1, nullptr), 87u);
  float values[5] = {};
  EXPECT_EQ(odu_AdjustSensor(0, nullptr, values), 87u);
  int32_t a = 0, b = 0;
  EXPECT_EQ(odu_CheckFirmwareFile(nullptr, &a, &b), 87u);
  EXPECT_EQ(odu_CheckFirmwareFile("f", nullptr, &b), 87u);
  odu_GetDllVersion(nullptr, 10);  // no crash
}

TEST_F(ExportsTest, CloseFreesTheSlotWhateverCloseAnswers) {
  HookedConnection* c = Install(4);
  // The error reaches the caller, but the slot is freed all the same, so a second close finds no
  // connection.
  c->hook = [] { return Result{10054}; };
  EXPECT_EQ(odu_Close(4), 10054u);
  EXPECT_EQ(Handles().Lookup(4), nullptr);
  EXPECT_EQ(odu_Close(4), 6u);
}

TEST_F(ExportsTest, ResultsPassThroughUnchanged) {
  HookedConnection* c = Install(2);
  c->hook = [] { return Result{1226}; };
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(2, &status), 1226u);
}

TEST_F(ExportsTest, UpdateFirmwareFillsDefaultsOnlyForExactlyOneAsterisk) {
  Install(1);
  EXPECT_EQ(odu_UpdateFirmware(1, "*", nullptr, 0), 1000u);
  // Names that merely contain an asterisk, and the empty name, go to the file update; only the
  // exact string selects the fill.
  for (const char* file : {"**", " *", "* ", "image.bin", ""})
    EXPECT_EQ(odu_UpdateFirmware(1, file, nullptr, 0), 2000u) << file;
}

TEST_F(ExportsTest, ExceptionsNeverCrossTheBoundary) {
  HookedConnection* c = Install(1);
  OduStatus status{};
  // An allocation failure becomes 8 and another exception becomes 1. The same hook then throws out
  // of Close, and the slot must still be freed.
  c->hook = []() -> Result { throw std::bad_alloc(); };
  EXPECT_EQ(odu_GetStatus(1, &status), 8u);
  c->hook = []() -> Result { throw std::runtime_error("x"); };
  EXPECT_EQ(odu_GetStatus(1, &status), 1u);
  EXPECT_EQ(odu_Close(1), 1u);
  EXPECT_EQ(Handles().Lookup(1), nullptr);
}

TEST_F(ExportsTest, ReentrantCallsOnABusyConnectionAreRefused) {
  HookedConnection* c = Install(3);
  std::vector<uint32_t> inner;
  c->hook = [&] {
    OduStatus status{};
    inner.push_back(odu_GetStatus(3, &status));
    inner.push_back(odu_Close(3));
    // Slot 4 is empty, so 6 rather than 170 shows that the busy state belongs to one handle and
    // not to the whole library.
    inner.push_back(odu_Stop(4));  // another handle is not affected
    return Result{0};
  };
  EXPECT_EQ(odu_Stop(3), 0u);
  EXPECT_EQ(inner, (std::vector<uint32_t>{170, 170, 6}));
  EXPECT_NE(Handles().Lookup(3), nullptr) << "the busy close kept the slot";
  EXPECT_EQ(c->closes, 0);
  c->hook = [] { return Result{0}; };
  EXPECT_EQ(odu_Close(3), 0u);
}

// Another thread's call, or its close, while a call is inside: refused,
// and the connection is neither closed nor freed under the call.
TEST_F(ExportsTest, CallsFromAnotherThreadWhileOneIsInsideAreRefused) {
  std::vector<const char*> destroyed;
  HookedConnection* c = Install(3);
  c->destroyed = &destroyed;
  // These promises fix the order between the threads: entered reports that Stop is inside the
  // hook, and leave lets it return. Without them the calls below might run before Stop begins or
  // after it ends.
  std::promise<void> entered, leave;
  std::shared_future<void> mayLeave = leave.get_future().share();
  c->hook = [&] {
    entered.set_value();
    mayLeave.wait();
    return Result{0};
  };
  std::thread inside([] { EXPECT_EQ(odu_Stop(3), 0u); });
  entered.get_future().wait();
  OduStatus status{};
  EXPECT_EQ(odu_GetStatus(3, &status), 170u);
  EXPECT_EQ(odu_Stop(3), 170u);
  EXPECT_EQ(odu_Close(3), 170u);
  EXPECT_EQ(c->closes, 0);
  EXPECT_TRUE(destroyed.empty());
  leave.set_value();
  inside.join();
  // Done after the join, when no other thread uses the hook. It is needed because Close runs the
  // hook too, and a second set_value on the same promise would throw.
  c->hook = [] { return Result{0}; };
  EXPECT_EQ(odu_Close(3), 0u);
  EXPECT_EQ(destroyed.size(), 1u);
}

TEST_F(ExportsTest, UnloadDestroysEveryConnectionWithoutClosing) {
  std::vector<const char*> destroyed;
  int closes = 0;
  {
    // A local table whose end of scope plays the part of the unload. The vector is declared
    // outside the block because the destructors still write to it.
    UnitHandleTable table;
    for (int32_t h : {1, 17, 256}) {
      auto c = std::make_unique<HookedConnection>();
      c->destroyed = &destroyed;
      table.Put(h, std::move(c));
    }
    for (int32_t h : {1, 17, 256})
      closes += static_cast<HookedConnection*>(table.Lookup(h))->closes;
  }
  EXPECT_EQ(destroyed.size(), 3u);
  EXPECT_EQ(closes, 0);
}

}  // namespace
}  // namespace rv4410
