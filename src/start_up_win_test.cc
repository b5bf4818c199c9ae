#include "start_up.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "child_process.h"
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

TEST(PrepareProcess, OnlyTheEngineGetsTheCallersPipe) {
  // A caller's pipe, its write end inheritable, as a shell gives it. The
  // engine gets a copy; a program started later with inheritance (the
  // shell's folder window, which may outlive this program) must not get
  // it, or the caller's reader waits for that program's end.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_end;
  HANDLE write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, write_end);
  prepare_process();
  wchar_t system[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
  {
    ChildProcess engine({narrow(cmd), "/c", "echo", "engine"});
    EXPECT_EQ(engine.wait(), ChildExit::kSuccess);
  }
  // Held suspended, so that it outlives the rest of the test.
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION other = {};
  std::wstring line = L"cmd.exe /c exit";
  const BOOL started = CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &other);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(write_end);

  std::string got;
  bool ended = false;
  for (const ULONGLONG deadline = GetTickCount64() + 10000; GetTickCount64() < deadline;) {
    DWORD available = 0;
    if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr)) {
      ended = true;  // no writer is left
      break;
    }
    if (available == 0) {
      Sleep(10);
      continue;
    }
    char buffer[256];
    DWORD read = 0;
    if (!ReadFile(read_end, buffer, sizeof buffer, &read, nullptr))
      break;
    got.append(buffer, read);
  }
  if (started) {
    TerminateProcess(other.hProcess, 1);
    WaitForSingleObject(other.hProcess, 5000);
    CloseHandle(other.hThread);
    CloseHandle(other.hProcess);
  }
  CloseHandle(read_end);
  ASSERT_TRUE(started);
  EXPECT_TRUE(ended) << "another program holds the caller's pipe";
  EXPECT_NE(got.find("engine"), std::string::npos) << got;
}

TEST(DoubleClicked, OnlyAPersonLookingAtTheConsoleAloneIsAskedForEnter) {
  // A double-click in Explorer gives all four; each other case lacks one,
  // and would leave nobody to press Enter, or keep a shell's window busy.
  const struct {
    std::string name;
    unsigned processes;
    bool window_shown, standard_handles, explorer_parent, asked;
  } cases[] = {
      {"a double-click", 1, true, true, true, true},
      {"a shell's window, or a launcher that stayed", 2, true, true, true, false},
      {"CREATE_NO_WINDOW, or a hidden window", 1, false, true, true, false},
      {"a standard handle redirected", 1, true, false, true, false},
      {"Task Scheduler, a service, a launcher", 1, true, true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(a_person_looks(c.processes, c.window_shown, c.standard_handles, c.explorer_parent),
              c.asked)
        << c.name;
  }
}
