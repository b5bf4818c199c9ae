#include "spawn_posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "messages.h"

// posix_spawn changes the working folder with glibc 2.29 and macOS 10.15.
#if defined(__APPLE__) || (defined(__GLIBC__) && \
                           (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29)))
#define ORVANE_SPAWN_CHDIR 1
#endif
#if defined(ORVANE_SPAWN_CHDIR) && defined(POSIX_SPAWN_SETSID)
#define ORVANE_SPAWN 1
#endif

namespace {

// How long a start that finds no process to spare is tried again.
constexpr int kRetryMs = 2000;

template <typename Attempt>
int retrying(Attempt attempt) {
  int waited_ms = 0;
  for (int pause_ms = 10;; pause_ms *= 2) {
    const int error = attempt();
    if (error != EAGAIN || waited_ms >= kRetryMs)
      return error;
    poll(nullptr, 0, pause_ms);
    waited_ms += pause_ms;
  }
}

std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A child out of the terminal's foreground group ignores these, so that its
// reads fail instead of stopping it, and its writes and terminal settings
// go through. Ignored here for the start only: the child keeps them so.
class TerminalStopsIgnored {
 public:
  explicit TerminalStopsIgnored(bool wanted) : wanted_(wanted) {
    if (!wanted_)
      return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTIN, &ignore, &saved_[0]);
    sigaction(SIGTTOU, &ignore, &saved_[1]);
  }
  ~TerminalStopsIgnored() {
    if (wanted_) {
      sigaction(SIGTTIN, &saved_[0], nullptr);
      sigaction(SIGTTOU, &saved_[1], nullptr);
    }
  }
  TerminalStopsIgnored(const TerminalStopsIgnored&) = delete;
  TerminalStopsIgnored& operator=(const TerminalStopsIgnored&) = delete;

 private:
  bool wanted_;
  struct sigaction saved_[2];
};

#ifdef ORVANE_SPAWN
int spawn(pid_t* pid, char* const* argv, const ProcessStart& start) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (start.own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  if (start.own_session)
    flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  if (start.pass_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, start.pass_fd, 3);
  if (start.null_streams) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    if (start.output_fd < 0)
      posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  }
  if (start.output_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, start.output_fd, STDOUT_FILENO);
  if (start.working_folder != nullptr)
    posix_spawn_file_actions_addchdir_np(&actions, start.working_folder);
  const int error = retrying(
      [&] { return posix_spawn(pid, argv[0], &actions, &attributes, argv, start.environment); });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}
#else
// In the child, between fork and exec: only system calls from here on.
// The exec gives each handled signal its default course.
[[noreturn]] void become(char* const* argv, const ProcessStart& start, int report_fd) {
  if (start.own_group)
    setpgid(0, 0);
  if (start.own_session)
    setsid();
  if (start.pass_fd >= 0)
    dup2(start.pass_fd, 3);
  if (start.null_streams) {
    const int null = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      dup2(null, fd);
  }
  if (start.output_fd >= 0)
    dup2(start.output_fd, STDOUT_FILENO);
  int error = 0;
  if (start.working_folder != nullptr && chdir(start.working_folder) != 0)
    error = errno;
  if (error == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv, start.environment);
    error = errno;
  }
  (void)!write(report_fd, &error, sizeof error);
  _exit(127);
}

int spawn(pid_t* pid, char* const* argv, const ProcessStart& start) {
  int report[2];  // the exec's errno, if it fails; it closes on exec
  if (pipe(report) != 0)
    return errno;
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  *pid = fork_retrying();
  if (*pid == 0)
    become(argv, start, report[1]);
  int error = *pid < 0 ? errno : 0;
  close(report[1]);
  if (*pid > 0) {
    if (start.own_group)
      setpgid(*pid, *pid);  // both sides ask, so that it holds before either goes on
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
      error = 0;
    else
      while (waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
      }
  }
  close(report[0]);
  return error;
}
#endif

}  // namespace

ChildEnvironment::ChildEnvironment()
    : entries(child_environment(own_environment())), pointers(c_arguments(entries)) {}

pid_t fork_retrying() {
  pid_t pid = -1;
  const int error = retrying([&] {
    pid = fork();
    return pid < 0 ? errno : 0;
  });
  errno = error;
  return pid;
}

pid_t start_process(const std::vector<std::string>& argv, const ProcessStart& start) {
  std::vector<char*> arguments = c_arguments(argv);
  // Descriptor 3 may be the one passed: it must survive the others' moves.
  int moved = -1;
  ProcessStart own = start;
  if (start.pass_fd >= 0 && start.pass_fd <= 3) {
    moved = fcntl(start.pass_fd, F_DUPFD_CLOEXEC, 4);
    own.pass_fd = moved;
  }
  pid_t pid = -1;
  int error;
  {
    const TerminalStopsIgnored ignored(start.own_group);
    error = spawn(&pid, arguments.data(), own);
  }
  if (moved >= 0)
    close(moved);
  if (error == 0)
    return pid;
  const std::string what = message(Message::kCannotStart, {argv[0]});
  if (error == E2BIG)
    throw ArgumentsRefused(what, system_error_text(error));
  throw StartFailed(what, system_error_text(error), error);
}
