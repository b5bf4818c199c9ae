/*
 * Converts text between UTF-8 and the UTF-16 that Windows calls take, and builds on that to
 * complete paths, word system errors and load system functions. Both conversions call the system
 * twice, first for the length and then for the text.
 */
#include "wide_text_win.h"

#include "error.h"
#include "messages.h"

std::wstring widen(const std::string& utf8) {
  // The system call rejects a size of 0 as an error, so empty text is answered here.
  if (utf8.empty())
    return {};
  // With the size given, no terminator is counted in `length`, and a NUL inside the text is
  // converted like the rest.
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring utf16(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, utf16.data(), length);
  return utf16;
}

std::string narrow(const std::wstring& utf16) {
  if (utf16.empty())
    return {};
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring full_path_name(const std::wstring& path) {
  std::wstring full(32768, L'\0');  // the longest path there is
  const DWORD length = GetFullPathNameW(path.c_str(), 32768, full.data(), nullptr);
  // 0 is a failure; a result that does not fit gives the size needed instead. Either way the path
  // comes back as it was.
  if (length == 0 || length >= full.size())
    return path;
  full.resize(length);
  return full;
}

std::string system_message(DWORD error, const std::string& path) {
  // Up to 99 inserts, each the path.
  const std::wstring wide_path = widen(path);
  DWORD_PTR inserts[99];
  for (DWORD_PTR& insert : inserts)
    insert = reinterpret_cast<DWORD_PTR>(wide_path.c_str());
  // Without a path, placeholders such as %1 stay in the text as they are.
  const DWORD how = path.empty() ? FORMAT_MESSAGE_IGNORE_INSERTS : FORMAT_MESSAGE_ARGUMENT_ARRAY;
  // In the user's display language, else the one the system picks.
  wchar_t* buffer = nullptr;
  DWORD length = 0;
  for (const DWORD language : {static_cast<DWORD>(GetUserDefaultUILanguage()), DWORD{0}}) {
    length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | how, nullptr, error,
        language, reinterpret_cast<wchar_t*>(&buffer), 0, reinterpret_cast<va_list*>(inserts));
    if (length != 0)
      break;
  }
  std::wstring message = length ? std::wstring(buffer, length) : std::wstring();
  LocalFree(buffer);
  // If nothing else is left, npos + 1 wraps to 0 and the whole text goes, which leads to "error 5"
  // for error 5.
  message.erase(message.find_last_not_of(L"\r\n .\u3002") + 1);  // \u3002: the Japanese full stop
  if (message.empty())
    return "error " + std::to_string(error);
  return narrow(message);
}

FARPROC system_function(const wchar_t* dll, const char* name) {
  // The module is not freed: the address returned is good only while it stays loaded.
  const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const FARPROC function = module != nullptr ? GetProcAddress(module, name) : nullptr;
  if (function == nullptr)
    throw RunError(message(Message::kCannotLoad, {name, narrow(dll)}),
                   system_message(GetLastError()));
  return function;
}
