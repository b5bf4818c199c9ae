#include "console.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "descriptor_posix.h"
#include "error.h"
#include "file_system.h"
#include "messages.h"
#include "stop_posix.h"

namespace {

// xterm's title stack: push the current title, set one, pop it back.
const char kSaveTitle[] = "\x1b[22;0t";
const char kRestoreTitle[] = "\x1b[23;0t";

bool terminal_has_title() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

// What Ctrl+Z writes, kept where its handler can reach it.
char g_on_suspend[16];
volatile sig_atomic_t g_on_suspend_size = 0;
char g_on_continue[512];
volatile sig_atomic_t g_on_continue_size = 0;

// Keeps the texts write_for_suspend writes; empty for none.
void keep_for_suspend(const std::string& on_suspend, const std::string& on_continue) {
  sigset_t just_this;
  sigset_t saved;
  sigemptyset(&just_this);
  sigaddset(&just_this, SIGTSTP);
  sigprocmask(SIG_BLOCK, &just_this, &saved);
  const auto keep = [](const std::string& text, char* buffer, size_t room,
                       volatile sig_atomic_t* size) {
    // A title too long for the room is not written at all.
    *size = text.size() <= room ? static_cast<sig_atomic_t>(text.size()) : 0;
    text.copy(buffer, static_cast<size_t>(*size));
  };
  keep(on_suspend, g_on_suspend, sizeof g_on_suspend, &g_on_suspend_size);
  keep(on_continue, g_on_continue, sizeof g_on_continue, &g_on_continue_size);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void write_for_suspend(bool continuing) {
  if (continuing)
    (void)!write(STDOUT_FILENO, g_on_continue, static_cast<size_t>(g_on_continue_size));
  else
    (void)!write(STDOUT_FILENO, g_on_suspend, static_cast<size_t>(g_on_suspend_size));
}

void print_line(const std::string& text) {
  const int error = write_all(STDOUT_FILENO, text + kLineEnd);
  if (error != 0)
    throw RunError(message(Message::kCannotWriteOutput), system_error_text(error));
}

void print_error_detail(const std::string& text) {
  write_all(STDERR_FILENO, text + kLineEnd);
}

// The title is for the eye only: a failed write is left for the next
// message to report.
ProgressTitle::ProgressTitle() : active_(terminal_has_title()) {
  if (active_)
    write_all(STDOUT_FILENO, kSaveTitle);
}

ProgressTitle::~ProgressTitle() {
  if (active_) {
    keep_for_suspend("", "");
    write_all(STDOUT_FILENO, kRestoreTitle);
  }
}

void ProgressTitle::show(size_t current, size_t total) {
  if (!active_)
    return;
  const std::string title = "\x1b]0;" + progress_title(current, total) + "\x07";
  write_all(STDOUT_FILENO, title);
  // While it is suspended the terminal shows its own title.
  keep_for_suspend(kRestoreTitle, kSaveTitle + title);
}
