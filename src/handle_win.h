// Windows handles: closed when they go out of scope, written whole (bytes
// to files and pipes, UTF-16 text to consoles), and handed to a child.
#ifndef ORVANE_HANDLE_WIN_H_
#define ORVANE_HANDLE_WIN_H_

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "deadline.h"

/// Owns a handle; nullptr and INVALID_HANDLE_VALUE both count as none.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE handle = nullptr);

 private:
  HANDLE handle_;
};

/// Writes all of `bytes`, waiting on a full non-blocking pipe, but failing
/// (ERROR_WRITE_FAULT) after `stall_ms` without progress. Returns 0, or
/// the error.
DWORD write_all(HANDLE handle, std::string_view bytes, int stall_ms = kWriteStallMs);

/// Writes all of `text` to `console` in pieces of console_piece() units;
/// if it refuses one, the rest goes as UTF-8 through write_all. Returns 0,
/// or the error.
DWORD write_console(HANDLE console, std::wstring_view text);

/// The most UTF-16 units one console write is given: consoles have refused
/// more than a 64 KiB buffer, and an entry can come near that size.
inline constexpr size_t kConsolePiece = 8192;

/// Units of `text` the next console write takes: up to kConsolePiece, one
/// fewer where that would part a surrogate pair.
size_t console_piece(std::wstring_view text);

/// Inheritable copies of a child's standard handles, for its start only,
/// and the attribute list that names them as all it inherits: this
/// program's own stay non-inheritable, so that nothing else it starts (the
/// shell) holds a caller's pipe open.
class ChildHandles {
 public:
  ChildHandles(HANDLE input, HANDLE output, HANDLE error_output);
  ~ChildHandles();
  ChildHandles(const ChildHandles&) = delete;
  ChildHandles& operator=(const ChildHandles&) = delete;

  /// Input, output and error, as STARTUPINFO takes them.
  const HANDLE* standard() const { return standard_; }
  /// The attribute list, or nullptr when there is nothing to inherit.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }
  /// 0, or the error that kept a copy or the list from being made.
  DWORD error() const { return error_; }

 private:
  HANDLE standard_[3] = {};
  OwnedHandle copies_[3];
  std::vector<HANDLE> inherited_;  // named by the list, so they outlive it
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  DWORD error_ = 0;
};

#endif  // ORVANE_HANDLE_WIN_H_
