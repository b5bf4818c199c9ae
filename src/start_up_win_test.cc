#include "start_up.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "temp_folder.h"
#include "wide_text_win.h"

TEST(PrepareProcess, NoDllIsLoadedFromTheWorkingFolder) {
  // Any program image loads as a library: this test's own is the one
  // planted in the working folder.
  TempFolder folder;
  wchar_t self[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  for (const char* name : {"planted-before.dll", "planted-after.dll"})
    ASSERT_TRUE(CopyFileW(self, widen(folder / name).c_str(), FALSE));
  wchar_t start_folder[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, start_folder), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(widen(folder.path()).c_str()));

  // The test would see one: the working folder is searched by default.
  const HMODULE before = LoadLibraryW(L"planted-before.dll");
  EXPECT_NE(before, nullptr);
  if (before != nullptr)
    FreeLibrary(before);
  prepare_process();
  const HMODULE after = LoadLibraryW(L"planted-after.dll");
  EXPECT_EQ(after, nullptr);
  if (after != nullptr)
    FreeLibrary(after);
  SetCurrentDirectoryW(start_folder);
}
