// Windows at the system's edge: UTF-16 for the wide API calls, paths in
// their full form, the system's own words for an error code, and functions
// of its DLLs.
#ifndef ORVANE_WIDE_TEXT_WIN_H_
#define ORVANE_WIDE_TEXT_WIN_H_

#include <windows.h>

#include <string>

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

/// `path` as GetFullPathNameW gives it; as it is if the system cannot tell.
std::wstring full_path_name(const std::wstring& path);

/// The system's message for an error code, one line, its inserts ("%1 is
/// not a valid Win32 application") filled with `path` if one is given.
std::string system_message(DWORD error, const std::string& path = "");

/// The function `name` of `dll` ("shell32.dll"), loaded from the system
/// folder only: a DLL that a static import pulls in is looked for beside
/// the program first, before main() can say where. Throws RunError.
FARPROC system_function(const wchar_t* dll, const char* name);

template <typename F>
F system_function_as(const wchar_t* dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(system_function(dll, name)));
}

#endif  // ORVANE_WIDE_TEXT_WIN_H_
