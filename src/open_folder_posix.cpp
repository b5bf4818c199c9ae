#include "open_folder.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "advice.h"
#include "child_process.h"
#include "deadline.h"
#include "guard_posix.h"
#include "messages.h"
#include "spawn_posix.h"

namespace {

const char kOpener[] = "xdg-open";

// How long the go-between may take, trying again included.
constexpr int kGoBetweenMs = 10000;

// Starts `argv` on its own, not as this program's child: in a session of
// its own, with its standard streams on /dev/null, never waited for and
// never left behind as a zombie. A go-between starts it and ends at once:
// the opener is then nobody's child here, and the go-between's status says
// whether it started.
void start_detached(const std::vector<std::string>& argv) {
  const ChildEnvironment environment;
  // The opener goes to the system's reaper, not to this program.
  adopt_orphans(false);
  const pid_t go_between = fork_retrying();
  if (go_between < 0)
    throw RunError(message(Message::kCannotStart, {argv[0]}), system_error_text(errno));
  if (go_between == 0) {
    ProcessStart start;
    start.environment = environment.pointers.data();
    start.null_streams = true;
    try {
      start_process(argv, start);
    } catch (const ArgumentsRefused&) {
      _exit(E2BIG);
    } catch (const StartFailed& failure) {
      _exit(failure.error);
    } catch (...) {
      _exit(EAGAIN);
    }
    _exit(0);
  }
  // The orphans that came to this program meanwhile are reaped too: they
  // count against the user's processes, and the go-between may be trying
  // again for want of one.
  int status = 0;
  if (!within(kGoBetweenMs, [&] { return reap_children(go_between, &status); })) {
    kill(go_between, SIGKILL);
    waitpid(go_between, &status, 0);
  }
  const int error = WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
  if (error != 0)
    throw RunError(message(Message::kCannotStart, {argv[0]}), system_error_text(error));
}

}  // namespace

FolderOpener find_folder_opener() { return FolderOpener{find_on_path(kOpener)}; }

void open_folder(const std::string& path, const FolderOpener& opener) {
  if (!opener.program)
    throw RunError(message(Message::kCannotStart, {kOpener}), message(Message::kNotOnPath),
                   install_opener_step());
  // xdg-open takes no options, so a path that starts with "-" needs no "--";
  // the caller passes absolute paths anyway.
  start_detached({*opener.program, path});
}
