#include "start_up.h"

#include <windows.h>

#include "interruption_win.h"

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
  install_console_handler();
}
