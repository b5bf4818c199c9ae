#include "console.h"

#include "error.h"
#include "file_system.h"
#include "handle_win.h"
#include "wide_text_win.h"

namespace {

// A console gets UTF-16 through WriteConsoleW, whatever its code page (which
// is left as it is); a file or a pipe gets UTF-8 bytes. Returns 0 or the
// error that stopped the write.
DWORD write_line(DWORD which, const std::string& text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return ERROR_INVALID_HANDLE;
  const std::string line = text + kLineEnd;
  DWORD mode;
  if (GetConsoleMode(handle, &mode))
    return write_console(handle, widen(line));
  return write_all(handle, line);
}

}  // namespace

void print_line(const std::string& text) {
  const DWORD error = write_line(STD_OUTPUT_HANDLE, text);
  if (error != 0)
    throw RunError("cannot write to standard output", system_message(error));
}

void print_error_detail(const std::string& text) { write_line(STD_ERROR_HANDLE, text); }

bool output_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

ProgressTitle::ProgressTitle() {
  DWORD mode;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
    return;
  // A title is less than 64 KiB; a smaller buffer would cut a long one
  // short (and Windows versions tell a cut title's length differently).
  std::wstring title(32 * 1024, L'\0');
  GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size()));
  title.resize(wcslen(title.c_str()));
  saved_ = title;
  active_ = true;
}

ProgressTitle::~ProgressTitle() {
  if (active_)
    SetConsoleTitleW(saved_.c_str());
}

void ProgressTitle::show(size_t current, size_t total) {
  if (active_)
    SetConsoleTitleW(widen(progress_title(current, total)).c_str());
}
