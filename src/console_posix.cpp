#include "console.h"

#include <cerrno>
#include <unistd.h>

#include "file_system.h"

namespace {

// Writes all of `bytes` straight to `fd`, with no buffer in between.
void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;  // Nowhere left to report to.
    done += static_cast<size_t>(written);
  }
}

}  // namespace

void print_line(const std::string& text) {
  write_all(STDOUT_FILENO, text + kLineEnd);
}

void print_error(const std::string& message) {
  write_all(STDERR_FILENO, "orvane: " + message + kLineEnd);
}
