#include "start_up.h"

#include <windows.h>

#include <initializer_list>

#include "stop_win.h"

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
