#include "console.h"

#include <iterator>
#include <string>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "handle_win.h"
#include "messages.h"
#include "output_texts.h"
#include "wide_text_win.h"

namespace {

// True if `code_page` holds every text orvane writes of its own, whatever
// the list holds, as it is, never by best fit: the standard output texts
// and every Japanese report of the message table. (The ASCII ones fit in
// any.) A file or a pipe gets the ANSI code page only if it can.
bool holds_own_texts(UINT code_page) {
  std::vector<std::string> texts(std::begin(kOutputTexts), std::end(kOutputTexts));
  for (const Message& each : every_message())
    texts.push_back(each.japanese);
  for (const std::string& text : texts) {
    const std::wstring wide = widen(text);
    BOOL lossy = FALSE;
    if (WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy) == 0 ||
        lossy)
      return false;
  }
  return true;
}

// The code page of a file or a pipe, chosen once: the ANSI code page, which
// yt-dlp.exe, as any Python program, writes there too, so that a log holds
// one encoding (cp932 on Japanese Windows); or UTF-8 where the ANSI code
// page would lose orvane's own texts (such as 1252 on English Windows).
UINT redirected_code_page() {
  static const UINT code_page = [] {
    const UINT ansi = GetACP();
    if (ansi == CP_UTF8)
      return ansi;
    return holds_own_texts(ansi) ? ansi : UINT{CP_UTF8};
  }();
  return code_page;
}

// `text` (UTF-8) in `code_page`; a character that is not in it becomes
// what the system's best fit makes of it.
std::string in_code_page(const std::string& text, UINT code_page) {
  if (code_page == CP_UTF8 || text.empty())
    return text;
  const std::wstring wide = widen(text);
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// A console gets UTF-16 through WriteConsoleW, whatever its code page (which
// is left as it is); a file or a pipe gets bytes in redirected_code_page().
// Returns 0 or the error that stopped the write.
DWORD write_line(DWORD which, const std::string& text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return ERROR_INVALID_HANDLE;
  const std::string line = text + kLineEnd;
  DWORD mode;
  if (GetConsoleMode(handle, &mode))
    return write_console(handle, widen(line));
  return write_all(handle, in_code_page(line, redirected_code_page()));
}

}  // namespace

void print_line(const std::string& text) {
  const DWORD error = write_line(STD_OUTPUT_HANDLE, text);
  if (error != 0)
    throw RunError(message(Message::kCannotWriteOutput), system_message(error));
}

void print_error_detail(const std::string& text) { write_line(STD_ERROR_HANDLE, text); }

ProgressTitle::ProgressTitle() {
  DWORD mode;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
    return;
  // A title is less than 64 KiB; a smaller buffer would cut a long one
  // short (and Windows versions tell a cut title's length differently).
  std::wstring title(32 * 1024, L'\0');
  // An empty title is told as 0 too: only an error says there is none to
  // put back, and then none is shown.
  SetLastError(ERROR_SUCCESS);
  if (GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size())) == 0 &&
      GetLastError() != ERROR_SUCCESS)
    return;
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
