/*
 * Closes owned descriptors, and writes whole buffers through partial writes, signals and full
 * non-blocking descriptors.
 */
#include "descriptor_posix.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0)
    close(fd_);
  fd_ = fd;
}

int write_all(int fd, std::string_view bytes, int stall_ms) {
  struct stat info;
  const bool socket = fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
  Deadline stalled(stall_ms);
  while (!bytes.empty()) {
    // write() has no counterpart to MSG_NOSIGNAL, so sockets are told apart beforehand.
    const ssize_t written = socket ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                   : write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      // The limit is on one stall, not on the whole write.
      stalled = Deadline(stall_ms);
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return errno;
    // Non-blocking and full: wait until the reader has made room.
    pollfd ready = {fd, POLLOUT, 0};
    // After a poll() that timed out, the write is tried once more before this gives up.
    if (stalled.passed())
      return ETIMEDOUT;
    if (poll(&ready, 1, stalled.left_ms()) < 0 && errno != EINTR)
      return errno;
  }
  return 0;
}
