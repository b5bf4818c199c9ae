#include "guard_posix.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "child_process.h"
#include "descriptor_posix.h"
#include "messages.h"
#include "spawn_posix.h"

namespace {

using Clock = std::chrono::steady_clock;

pid_t g_guard = -1;
int g_line = -1;  // this program's end of the guard's socket

// The guard's life: "+GROUP" holds a group, "-GROUP" lets it go; the end
// of the socket, this program's end whatever its cause, kills what is held.
[[noreturn]] void guard(int line) {
#ifdef __linux__
  prctl(PR_SET_NAME, "orvane-guard");
#endif
  // Out of this program's group, and deaf to what the terminal or a user
  // sends it, so that it outlives whatever ends this program.
  setpgid(0, 0);
  for (const int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGQUIT,
                                  SIGPIPE})
    signal(signal_number, SIG_IGN);
  signal(SIGCHLD, SIG_DFL);
  const int null = open("/dev/null", O_RDWR);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    dup2(null, fd);
  // No other descriptor of this program's, such as the helper's channel,
  // may be held open by the guard.
  dup2(line, 3);
  line = 3;
#if defined(__linux__) && defined(SYS_close_range)
  if (syscall(SYS_close_range, 4, ~0U, 0) != 0)
#endif
  {
    const long limit = sysconf(_SC_OPEN_MAX);
    for (int fd = 4; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd)
      close(fd);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::set<pid_t> held;
  std::string received;
  for (;;) {
    char buffer[256];
    const ssize_t got = read(line, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    received.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = received.find('\n')) != std::string::npos;
         received.erase(0, end + 1)) {
      const pid_t group = static_cast<pid_t>(std::atol(received.c_str() + 1));
      if (group <= 1)
        continue;
      if (received[0] == '+')
        held.insert(group);
      else
        held.erase(group);
    }
  }
  for (const pid_t group : held)
    killpg(group, SIGKILL);
  _exit(0);
}

void start_guard() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
    throw RunError(message(Message::kCannotStart, {"orvane-guard"}), system_error_text(errno));
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#ifdef SO_NOSIGPIPE
  const int on = 1;
  setsockopt(ends[0], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  // No stop may run this program's handler in the guard.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  const pid_t pid = fork_retrying();
  const int error = errno;
  if (pid == 0) {
    close(ends[0]);
    guard(ends[1]);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    throw RunError(message(Message::kCannotStart, {"orvane-guard"}), system_error_text(error));
  }
  setpgid(pid, pid);
  g_guard = pid;
  g_line = ends[0];
  std::atexit(end_guard);
}

void tell_guard(char what, pid_t group) {
  if (g_line >= 0)
    write_all(g_line, what + std::to_string(group) + "\n");
}

// Waits up to `ms` for `group` to be empty; true if it is.
bool group_gone_within(pid_t group, int ms) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    reap_children(-1, nullptr);  // a zombie is still in its group
    if (killpg(group, 0) != 0 && errno == ESRCH)
      return true;
    if (Clock::now() >= until)
      return false;
    poll(nullptr, 0, 10);
  }
}

}  // namespace

void adopt_orphans(bool adopt) {
#ifdef __linux__
  prctl(PR_SET_CHILD_SUBREAPER, adopt ? 1 : 0);
#else
  (void)adopt;
#endif
}

bool reap_children(pid_t keep, int* kept_status) {
  bool kept_ended = false;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, WNOHANG);
    if (done < 0 && errno == EINTR)
      continue;
    if (done == keep) {
      *kept_status = status;
      kept_ended = true;
    }
    if (done < 0 && errno == ECHILD && keep > 0 && !kept_ended) {
      *kept_status = 1 << 8;  // exit status 1
      return true;
    }
    if (done <= 0)
      return kept_ended;
  }
}

void hold_group(pid_t group) {
  if (g_guard < 0)
    start_guard();
  tell_guard('+', group);
}

void end_group(pid_t group, int grace_ms) {
  // The common case: nothing was left.
  bool gone = killpg(group, SIGTERM) != 0 && errno == ESRCH;
  if (!gone) {
    killpg(group, SIGCONT);
    gone = group_gone_within(group, grace_ms);
  }
  if (!gone) {
    killpg(group, SIGKILL);
    gone = group_gone_within(group, kGiveUpMs);
  }
  // What is stuck in the kernel stays held.
  if (gone)
    tell_guard('-', group);
}

void end_guard() {
  if (g_guard < 0)
    return;
  close(g_line);
  g_line = -1;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kGiveUpMs);
  while (waitpid(g_guard, nullptr, WNOHANG) == 0 && Clock::now() < until)
    poll(nullptr, 0, 5);
  g_guard = -1;
}
