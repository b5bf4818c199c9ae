#include "handle_win.h"

#include <algorithm>
#include <string>

#include "wide_text_win.h"

namespace {

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

void OwnedHandle::reset(HANDLE handle) {
  if (*this)
    CloseHandle(handle_);
  handle_ = handle;
}

DWORD write_all(HANDLE handle, std::string_view bytes) {
  ULONGLONG stalled_since = 0;
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr))
      return GetLastError();
    if (written == 0) {
      // A full non-blocking pipe takes nothing without failing, until its
      // reader makes room; anything else that takes nothing never will.
      const ULONGLONG now = GetTickCount64();
      if (stalled_since == 0)
        stalled_since = now;
      else if (now - stalled_since >= kWriteStallMs)
        return ERROR_WRITE_FAULT;
      Sleep(1);
      continue;
    }
    stalled_since = 0;
    bytes.remove_prefix(written);
  }
  return 0;
}

size_t console_piece(std::wstring_view text) {
  if (text.size() <= kConsolePiece)
    return text.size();
  return is_high_surrogate(text[kConsolePiece - 1]) ? kConsolePiece - 1 : kConsolePiece;
}

DWORD write_console(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(console_piece(text)), &written,
                       nullptr) ||
        written == 0)
      return write_all(console, narrow(std::wstring(text)));
    text.remove_prefix(written);
  }
  return 0;
}
