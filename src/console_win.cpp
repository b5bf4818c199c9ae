#include "console.h"

#include "file_system.h"
#include "wide_text_win.h"

namespace {

// A console gets UTF-16 through WriteConsoleW, whatever its code page (which
// is left as it is); a file or a pipe gets UTF-8 bytes.
void write_line(DWORD which, const std::string& text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return;
  const std::string line = text + kLineEnd;
  DWORD mode;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = widen(line);
    DWORD written;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  size_t done = 0;
  while (done < line.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, line.data() + done, static_cast<DWORD>(line.size() - done), &written,
                   nullptr) ||
        written == 0)
      return;  // Nowhere left to report to.
    done += written;
  }
}

}  // namespace

void print_line(const std::string& text) { write_line(STD_OUTPUT_HANDLE, text); }

void print_error(const std::string& message) {
  write_line(STD_ERROR_HANDLE, "orvane: " + message);
}
