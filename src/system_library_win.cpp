#include "system_library_win.h"

#include <string>

#include "error.h"
#include "messages.h"
#include "wide_text_win.h"

namespace {

HMODULE load_from_system_folder(const wchar_t* dll) {
  const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
    return module;
  // Windows 7 without its DLL search update knows no LOAD_LIBRARY_SEARCH_*
  // flag. The full path, with the search for what it needs starting in
  // its own folder, comes to the same.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + dll;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

FARPROC system_function(const wchar_t* dll, const char* name) {
  const HMODULE module = load_from_system_folder(dll);
  const FARPROC function = module != nullptr ? GetProcAddress(module, name) : nullptr;
  if (function == nullptr)
    throw RunError(message(Message::kCannotLoad, {name, narrow(dll)}),
                   system_message(GetLastError()));
  return function;
}
