#include "start_up.h"

#include <windows.h>

#include <initializer_list>

#include "stop_win.h"

void prepare_process() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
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
