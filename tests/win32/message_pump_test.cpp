// While the library waits on the unit, the calling thread's windows keep
// receiving their messages, and messages meant for the host's own loop stay
// queued for it.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "dll.h"
#include "win32_support.h"

namespace {

using win32test::Listener;
using win32test::MessageWindow;
using win32test::ScopedEnv;

constexpr UINT kPosted = WM_APP + 1;
constexpr UINT kSentFromUnit = WM_APP + 2;
constexpr UINT kThreadMessage = WM_APP + 3;

TEST(MessagePump, WindowMessagesArriveDuringAWaitAndOthersStayQueued) {
  Dll& dll = Dll::Get();
  ASSERT_NE(dll.module(), nullptr);
  MessageWindow window;
  ASSERT_NE(window.hwnd(), nullptr) << GetLastError();
  Listener unit;
  // Long enough that a library that does not pump is caught: the unit's
  // message would only be handled after the call.
  ScopedEnv port("ODU_TELNET_PORT", std::to_string(unit.port()));
  ScopedEnv timeout("ODU_TIMEOUT_MS", "20000");

  // The unit accepts, then sends a message to the host's window from its
  // own thread (that send returns only once the host's thread handled it),
  // then hangs up without a word.
  std::thread peer([&] {
    SOCKET s = unit.Accept(20000);
    if (s == INVALID_SOCKET) return;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window.hwnd(), kSentFromUnit, 7, 0, SMTO_NORMAL, 20000,
                        &ignored);
    closesocket(s);
  });

  PostMessageA(window.hwnd(), kPosted, 1, 2);
  PostThreadMessageA(GetCurrentThreadId(), kThreadMessage, 3, 4);
  PostQuitMessage(5);

  int32_t handle = 0;
  window.insideCall = true;
  uint32_t r = dll.odu_Open(&handle, 1, "127.0.0.1", "secret");
  window.insideCall = false;
  peer.join();
  EXPECT_NE(r, 0u);

  // Which of the two comes first depends on when the unit's send lands.
  std::set<UINT> during;
  for (const auto& m : window.receivedInsideCall) during.insert(m.message);
  EXPECT_EQ(during, (std::set<UINT>{kPosted, kSentFromUnit}));

  // The thread message and the quit request are the host's: still queued.
  bool threadMessage = false, quit = false;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == kThreadMessage && msg.hwnd == nullptr &&
        msg.wParam == 3 && msg.lParam == 4)
      threadMessage = true;
    if (msg.message == WM_QUIT && msg.wParam == 5) quit = true;
  }
  EXPECT_TRUE(threadMessage);
  EXPECT_TRUE(quit);
}

}  // namespace
