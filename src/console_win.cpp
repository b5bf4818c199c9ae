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

// True if `code_page` holds every Japanese text of orvane's own exactly.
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

// A file's or a pipe's code page: the ANSI one, which yt-dlp.exe writes
// there too, so that a log holds one encoding; UTF-8 where the ANSI one
// would lose orvane's own texts (1252).
UINT redirected_code_page() {
  static const UINT code_page = [] {
    const UINT ansi = GetACP();
    if (ansi == CP_UTF8)
      return ansi;
    return holds_own_texts(ansi) ? ansi : UINT{CP_UTF8};
  }();
  return code_page;
}

// `text` in `code_page`, by the system's best fit.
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

// A console gets UTF-16, whatever its code page; a file or a pipe bytes in
// redirected_code_page(). Returns 0 or the error.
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
  // A title is less than 64 KiB; a cut one's length is told differently.
  std::wstring title(32 * 1024, L'\0');
  // An empty title is told as 0 too: only an error means none to put back.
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
