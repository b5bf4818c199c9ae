// Windows handles: closed when they go out of scope, written whole (bytes
// to files and pipes, UTF-16 text to consoles), and handed to a child.
#ifndef ORVANE_HANDLE_WIN_H_
#define ORVANE_HANDLE_WIN_H_

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "deadline.h"

/// Owns a handle and closes it when it goes out of scope. Holds nothing
/// when empty; both nullptr and INVALID_HANDLE_VALUE count as empty.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  /// Closes the one held, if any, and holds `handle` instead.
  void reset(HANDLE handle = nullptr);

 private:
  HANDLE handle_;
};

/// Writes all of `bytes` to `handle`, going on after short writes; a
/// non-blocking pipe that is full is waited on, so that nothing is
/// dropped, but a write that has made no progress for kWriteStallMs fails
/// (ERROR_WRITE_FAULT). Returns 0, or the error of the failure.
DWORD write_all(HANDLE handle, std::string_view bytes);

/// Writes all of `text` to the console `console` with WriteConsoleW, in
/// pieces of console_piece() units. If the console refuses a piece, the
/// rest goes out as UTF-8 bytes through write_all. Returns 0, or the error
/// of the failure.
DWORD write_console(HANDLE console, std::wstring_view text);

/// The most UTF-16 units one console write is given: consoles have written
/// through a 64 KiB buffer and refused more, and an entry can come near
/// that size.
inline constexpr size_t kConsolePiece = 8192;

/// How many units of `text` the next console write takes: all of it up to
/// kConsolePiece, one fewer where that would part a surrogate pair.
size_t console_piece(std::wstring_view text);

/// Inheritable copies of this program's standard handles, made for one
/// child's start and closed with this object: this program's own stay
/// non-inheritable, so that nothing else it starts (the shell, showing the
/// folder) gets them and holds a caller's pipe open.
class StandardHandlesForChild {
 public:
  StandardHandlesForChild();

  HANDLE input() const { return handles_[0]; }
  HANDLE output() const { return handles_[1]; }
  HANDLE error_output() const { return handles_[2]; }
  /// 0, or the error that kept a copy from being made.
  DWORD error() const { return error_; }

 private:
  HANDLE handles_[3] = {};
  OwnedHandle copies_[3];
  DWORD error_ = 0;
};

/// The attribute list that names the only handles a child inherits: the
/// standard handles of `startup`, each once. Other inheritable handles of
/// this program, such as those it inherited itself, stay here.
class InheritedHandles {
 public:
  explicit InheritedHandles(const STARTUPINFOW& startup);
  ~InheritedHandles();
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  /// The attribute list, or nullptr when there is nothing to inherit.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }
  /// 0, or the error that kept the list from being made.
  DWORD error() const { return error_; }

 private:
  std::vector<HANDLE> handles_;  // named by the list, so they outlive it
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  DWORD error_ = 0;
};

#endif  // ORVANE_HANDLE_WIN_H_
