// Windows handles: closed when they go out of scope, and written whole.
#ifndef ORVANE_HANDLE_WIN_H_
#define ORVANE_HANDLE_WIN_H_

#include <windows.h>

#include <string_view>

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
/// dropped. Returns 0, or the error of the failure.
DWORD write_all(HANDLE handle, std::string_view bytes);

#endif  // ORVANE_HANDLE_WIN_H_
