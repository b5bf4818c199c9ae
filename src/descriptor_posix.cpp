#include "descriptor_posix.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0  // macOS: no such flag; sockets there are not written
#endif

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0)
    close(fd_);
  fd_ = fd;
}

int write_all(int fd, std::string_view bytes) {
  struct stat info;
  const bool socket = fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
  while (!bytes.empty()) {
    const ssize_t written = socket ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                   : write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return errno;
    // Non-blocking and full: wait until the reader has made room.
    pollfd ready = {fd, POLLOUT, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR)
      return errno;
  }
  return 0;
}
