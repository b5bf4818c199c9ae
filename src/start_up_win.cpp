#include "start_up.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "console.h"
#include "handle_win.h"
#include "messages.h"
#include "stop_win.h"
#include "wide_text_win.h"

namespace {

bool is_console(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

ULONGLONG creation_time(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
    return 0;
  return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// True if the process that started this one is explorer.exe and still
// runs: started before this one, as an id that was given back could name a
// later process.
bool started_by_explorer() {
  const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  std::vector<DWORD> explorers;
  for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId())
      parent = entry.th32ParentProcessID;
    if (CompareStringOrdinal(entry.szExeFile, -1, L"explorer.exe", -1, TRUE) == CSTR_EQUAL)
      explorers.push_back(entry.th32ProcessID);
  }
  if (parent == 0 || std::count(explorers.begin(), explorers.end(), parent) == 0)
    return false;
  const OwnedHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, parent));
  if (!process || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT)
    return false;
  const ULONGLONG parent_created = creation_time(process.get());
  return parent_created != 0 && parent_created <= creation_time(GetCurrentProcess());
}

}  // namespace

void prepare_process() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The shell, showing the folder, may start a process that would take them
  // and outlive this program, holding a caller's pipe open.
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  }
  install_console_handler();
}

bool a_person_looks(unsigned processes, bool window_shown, bool standard_handles,
                    bool explorer_parent) {
  return processes == 1 && window_shown && standard_handles && explorer_parent;
}

bool double_clicked() {
  DWORD processes[2];
  const HWND window = GetConsoleWindow();
  const bool shown =
      window != nullptr &&
      system_function_as<decltype(&IsWindowVisible)>(L"user32.dll", "IsWindowVisible")(window);
  const bool handles =
      is_console(STD_INPUT_HANDLE) && is_console(STD_OUTPUT_HANDLE) && is_console(STD_ERROR_HANDLE);
  // A look at every process only when the rest holds.
  return a_person_looks(GetConsoleProcessList(processes, 2), shown, handles,
                        shown && handles && started_by_explorer());
}

void wait_for_enter() {
  print_error(message(Message::kPressEnter));
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Keys pressed while the batch ran do not count.
  FlushConsoleInputBuffer(input);
  wchar_t typed[256];
  DWORD got = 0;
  // Line input: the read returns once Enter is pressed.
  while (ReadConsoleW(input, typed, 256, &got, nullptr) && got > 0 &&
         std::find_first_of(typed, typed + got, L"\r\n", L"\r\n" + 2) == typed + got) {
  }
}
