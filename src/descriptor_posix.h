// File descriptors on POSIX: closed when they go out of scope, and written
// whole.
#ifndef ORVANE_DESCRIPTOR_POSIX_H_
#define ORVANE_DESCRIPTOR_POSIX_H_

#include <string_view>

#include "deadline.h"

/// Owns a file descriptor and closes it when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  /// Closes the one held, if any, and holds `fd` instead.
  void reset(int fd = -1);

 private:
  int fd_;
};

/// Writes all of `bytes` to `fd`: goes on after a signal, and waits while a
/// non-blocking descriptor is full, so that nothing is dropped, but fails
/// with ETIMEDOUT once `stall_ms` pass without progress. On a socket a
/// peer that has gone is an error, never SIGPIPE. Returns 0, or the errno
/// of the failure.
int write_all(int fd, std::string_view bytes, int stall_ms = kWriteStallMs);

#endif  // ORVANE_DESCRIPTOR_POSIX_H_
