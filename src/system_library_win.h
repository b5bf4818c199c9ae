// Functions of Windows' own DLLs, loaded when first needed from the system
// folder and nowhere else, so that the program imports only kernel32 and
// the C runtime: a DLL that a static import pulls in is looked for beside
// the program first, before main() can say where to look.
#ifndef ORVANE_SYSTEM_LIBRARY_WIN_H_
#define ORVANE_SYSTEM_LIBRARY_WIN_H_

#include <windows.h>

/// The function `name` of the system DLL `dll` ("shell32.dll"), loaded
/// from the system folder along with what it needs, and kept loaded.
/// Throws RunError if either cannot be found there.
FARPROC system_function(const wchar_t* dll, const char* name);

/// system_function as a pointer of the function's own type `F`.
template <typename F>
F system_function_as(const wchar_t* dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(system_function(dll, name)));
}

#endif  // ORVANE_SYSTEM_LIBRARY_WIN_H_
