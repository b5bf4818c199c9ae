#include "console.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "descriptor_posix.h"
#include "error.h"
#include "file_system.h"
#include "messages.h"

namespace {

// xterm's title stack: push the current title, set one, pop it back.
const char kSaveTitle[] = "\x1b[22;0t";
const char kRestoreTitle[] = "\x1b[23;0t";

bool terminal_has_title() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

}  // namespace

void print_line(const std::string& text) {
  const int error = write_all(STDOUT_FILENO, text + kLineEnd);
  if (error != 0)
    throw RunError(message(Message::kCannotWriteOutput), system_error_text(error));
}

void print_error_detail(const std::string& text) {
  write_all(STDERR_FILENO, text + kLineEnd);
}

bool output_is_terminal() { return isatty(STDOUT_FILENO); }

// The title is for the eye only: a failed write is left for the next
// message to report.
ProgressTitle::ProgressTitle() : active_(terminal_has_title()) {
  if (active_)
    write_all(STDOUT_FILENO, kSaveTitle);
}

ProgressTitle::~ProgressTitle() {
  if (active_)
    write_all(STDOUT_FILENO, kRestoreTitle);
}

void ProgressTitle::show(size_t current, size_t total) {
  if (active_)
    write_all(STDOUT_FILENO, "\x1b]0;" + progress_title(current, total) + "\x07");
}
