/*
 * Resolves one exported function by DLL and name; a DLL that does not load and a name it lacks
 * both end in the same RunError.
 */
#include "system_library_win.h"

#include "error.h"
#include "messages.h"
#include "wide_text_win.h"

FARPROC system_function(const wchar_t* dll, const char* name) {
  const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const FARPROC function = module != nullptr ? GetProcAddress(module, name) : nullptr;
  if (function == nullptr)
    throw RunError(message(Message::kCannotLoad, {name, narrow(dll)}),
                   system_message(GetLastError()));
  return function;
}
