// Test stand-in for a one-file PyInstaller build of the engine, as
// yt-dlp.exe is, in front of the engine stand-in that
// ORVANE_TEST_ONEFILE_CHILD names.
// Its first process ignores console events, unpacks into
// %TEMP%\_MEI<pid>, runs the engine stand-in with its own command line,
// waits for it, takes ORVANE_TEST_CLEAN_UP_MS (0 if unset) to delete that
// folder, logs "cleaned-up <pid>" to ORVANE_TEST_ENGINE_LOG and ends with
// the child's status. With ORVANE_TEST_SHIM set, a shim comes first, as a
// package manager's shim does: it too ignores console events, and runs
// this program again as its child and waits for it.
#include <windows.h>

#include <string>

#include "file_system.h"
#include "wide_text_win.h"

namespace {

BOOL WINAPI ignore_console_event(DWORD) { return TRUE; }

// Runs `program` with this process's command line, and waits for it
// (two minutes at most); its status, or 3 if it could not be started.
DWORD run_and_wait(const std::wstring& program) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  if (!CreateProcessW(program.c_str(), GetCommandLineW(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &child))
    return 3;
  DWORD status = 1;
  if (WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0)
    GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return status;
}

}  // namespace

int main() {
  SetConsoleCtrlHandler(ignore_console_event, TRUE);
  if (environment_variable("ORVANE_TEST_SHIM")) {
    SetEnvironmentVariableW(L"ORVANE_TEST_SHIM", nullptr);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return static_cast<int>(run_and_wait(self));
  }
  const std::string pid = std::to_string(GetCurrentProcessId());
  const std::string folder = environment_variable("TEMP").value_or(".") + "\\_MEI" + pid;
  CreateDirectoryW(widen(folder).c_str(), nullptr);
  write_file(folder + "\\python.dll", "unpacked", false);
  const DWORD status =
      run_and_wait(widen(environment_variable("ORVANE_TEST_ONEFILE_CHILD").value_or("")));
  Sleep(std::stoul(environment_variable("ORVANE_TEST_CLEAN_UP_MS").value_or("0")));
  DeleteFileW(widen(folder + "\\python.dll").c_str());
  RemoveDirectoryW(widen(folder).c_str());
  if (const auto log = environment_variable("ORVANE_TEST_ENGINE_LOG"))
    write_file(*log, "cleaned-up " + pid + "\n", true);
  return static_cast<int>(status);
}
