// Windows text at the system's edge: UTF-16 for the wide API calls, paths
// in their full form, and the system's own words for an error code.
#ifndef ORVANE_WIDE_TEXT_WIN_H_
#define ORVANE_WIDE_TEXT_WIN_H_

#include <windows.h>

#include <string>

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

/// `path` in the full form the system gives it (GetFullPathNameW):
/// absolute, with backslashes, without "." and ".." steps or trailing dots
/// and spaces. Empty if the system cannot tell.
std::wstring full_path_name(const std::wstring& path);

/// The system's message for an error code (FormatMessageW), one line.
/// Its inserts ("%1", as in "%1 is not a valid Win32 application") are
/// filled with `path` when one is given, and left as they are otherwise.
std::string system_message(DWORD error, const std::string& path = "");

#endif  // ORVANE_WIDE_TEXT_WIN_H_
