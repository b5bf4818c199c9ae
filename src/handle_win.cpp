/*
 * Closes owned handles, writes whole buffers despite partial writes, and prepares the handles a
 * child inherits. Console text falls back to the byte writer when the console refuses it. Failures
 * come back as Windows error codes, or are kept in the object for its user to check, rather than
 * thrown.
 */
#include "handle_win.h"

#include <algorithm>
#include <string>

#include "wide_text_win.h"

namespace {

bool is_handle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

// The old handle is closed first, so `handle` must not be the one already held.
void OwnedHandle::reset(HANDLE handle) {
  if (*this)
    CloseHandle(handle_);
  handle_ = handle;
}

DWORD write_all(HANDLE handle, std::string_view bytes, int stall_ms) {
  ULONGLONG stalled_since = 0;
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD: 5 GiB goes as 4294967295 bytes at most, then the rest.
    const DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr))
      return GetLastError();
    if (written == 0) {
      // A full non-blocking pipe takes nothing without failing, until its
      // reader makes room; anything else that takes nothing never will.
      const ULONGLONG now = GetTickCount64();
      // 0 means no stall is being timed; any progress sets it back, so `stall_ms` limits one
      // stall, not the whole write.
      if (stalled_since == 0)
        stalled_since = now;
      else if (now - stalled_since >= static_cast<ULONGLONG>(stall_ms))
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
  // With a pair at indexes 8191 and 8192, the piece is 8191 units and the pair opens the next.
  const wchar_t last = text[kConsolePiece - 1];
  return last >= 0xD800 && last <= 0xDBFF ? kConsolePiece - 1 : kConsolePiece;  // a high surrogate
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

ChildHandles::ChildHandles(HANDLE input, HANDLE output, HANDLE error_output)
    : standard_{input, output, error_output} {
  for (int i = 0; i < 3; ++i) {
    HANDLE copy = nullptr;
    // Stays in `standard_` as given, but out of the list, which takes real handles.
    if (!is_handle(standard_[i]))
      continue;
    if (!DuplicateHandle(GetCurrentProcess(), standard_[i], GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
      error_ = GetLastError();
      return;
    }
    standard_[i] = copy;
    copies_[i].reset(copy);
    inherited_.push_back(copy);
  }
  if (inherited_.empty())
    return;
  SIZE_T size = 0;
  // Expected to fail: it is called for the size alone.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  buffer_.resize(size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    error_ = GetLastError();
    return;
  }
  // Set only once initialized, since the destructor deletes whatever list is set here.
  list_ = list;
  if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited_.data(),
                                 inherited_.size() * sizeof(HANDLE), nullptr, nullptr))
    error_ = GetLastError();
}

ChildHandles::~ChildHandles() {
  if (list_ != nullptr)
    DeleteProcThreadAttributeList(list_);
}
