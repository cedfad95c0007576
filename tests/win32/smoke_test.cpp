/*
 * Checks that the DLL's exports resolve and that bad arguments come back as Windows error codes.
 */
#include <gtest/gtest.h>

#include "common/export_names.h"
#include "dll.h"

TEST(Dll, LoadsAndResolvesEveryExportByNameAndOrdinal) {
  HMODULE module = Dll::Get().module();
  ASSERT_NE(module, nullptr) << "LoadLibrary failed: " << GetLastError();
  for (int i = 0; i < 32; ++i) {
    FARPROC byName = GetProcAddress(module, kExportNames[i]);
    // Ordinals count from 1 and travel in the pointer's low word.
    FARPROC byOrdinal =
        GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(i + 1)));
    // Two failed lookups would pass the equality check below.
    EXPECT_NE(byName, nullptr) << kExportNames[i];
    EXPECT_EQ(byName, byOrdinal) << kExportNames[i] << " at ordinal " << i + 1;
  }
}

TEST(Dll, RejectsAnUnknownKindAndAnUnknownHandle) {
  Dll& dll = Dll::Get();
  ASSERT_NE(dll.module(), nullptr);
  int32_t handle = -5;
  EXPECT_EQ(dll.odu_Open(&handle, 3, "127.0.0.1", "x"), 87u);
  // Even the refused open overwrites the handle: -5 becomes 1.
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(dll.odu_Close(0), 6u);
}
