#include "start_up.h"

#include <windows.h>

#include <initializer_list>

#include "stop_win.h"

namespace {

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

}  // namespace

void prepare_process() {
  // Windows 7 has SetDefaultDllDirectories only with an update installed.
  // Without it, SetDllDirectoryW(L"") at least takes the working folder
  // out of the search.
  const auto set_default_dll_directories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                             "SetDefaultDllDirectories")));
  if (set_default_dll_directories == nullptr ||
      !set_default_dll_directories(LOAD_LIBRARY_SEARCH_SYSTEM32))
    SetDllDirectoryW(L"");
  // Standard handles inherited from the caller stay inheritable, and the
  // shell, asked to show the folder, may start a process that takes them
  // and outlives this program: a caller's pipe would then never end. Only
  // the engine gets copies of them (ChildProcess).
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  }
  install_console_handler();
}
