#include "guard_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "child_process.h"
#include "deadline.h"
#include "messages.h"
#include "spawn_posix.h"

namespace {

struct Member {
  pid_t pid;
  pid_t group;
  char state;
};

// The live processes of `session`, as /proc lists them (none without it).
std::vector<Member> members_of(pid_t session) {
  std::vector<Member> members;
  DIR* proc = opendir("/proc");
  if (proc == nullptr)
    return members;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = pid > 0 ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
      continue;
    char stat[512];
    const ssize_t got = read(fd, stat, sizeof stat - 1);
    close(fd);
    stat[got > 0 ? got : 0] = '\0';
    // The name, in parentheses, may hold anything: the fields follow the last ')'.
    const char* fields = std::strrchr(stat, ')');
    Member member = {pid, 0, 0};
    int in_session;
    if (fields != nullptr &&
        std::sscanf(fields + 1, " %c %*d %d %d", &member.state, &member.group, &in_session) == 3 &&
        in_session == session && member.state != 'Z' && member.state != 'X')
      members.push_back(member);
  }
  closedir(proc);
  return members;
}

// What the guard does: a session's id, one message each, holds it, its
// negative lets it go; the end of the socket, this program's end whatever
// its cause, kills what is held.
[[noreturn]] void guard(int socket) {
  prctl(PR_SET_NAME, "engine-guard");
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
  // may be kept open by the guard.
  dup2(socket, 3);
  if (syscall(SYS_close_range, 4, ~0U, 0) != 0) {
    for (int fd = 4; fd < 65536; ++fd)
      close(fd);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::set<pid_t> held;
  for (pid_t session;;) {
    const ssize_t got = read(3, &session, sizeof session);
    if (got < 0 && errno == EINTR)
      continue;
    if (got != sizeof session)
      break;
    if (session > 0)
      held.insert(session);
    else
      held.erase(-session);
  }
  // What a process forks as it is killed is found and killed next time.
  within(kGiveUpMs, [&] {
    int reached = 0;
    for (const pid_t session : held)
      reached += signal_session(session, SIGKILL);
    return reached == 0;
  });
  _exit(0);
}

}  // namespace

bool reap_children(pid_t keep, int* kept_status) {
  bool kept_ended = false;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, WNOHANG);
    if (done < 0 && errno == EINTR)
      continue;
    if (keep > 0 && done == keep) {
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

int signal_session(pid_t session, int signal_number, bool suspended_only) {
  // The leader's group at once, and where /proc cannot tell; the rest one
  // by one.
  if (!suspended_only)
    killpg(session, signal_number);
  int reached = 0;
  for (const Member& member : members_of(session)) {
    if (suspended_only && member.state != 'T')
      continue;
    if (suspended_only || member.group != session)
      kill(member.pid, signal_number);
    ++reached;
  }
  return reached;
}

bool end_session(pid_t session, int grace_ms) {
  const auto gone = [session] {
    reap_children(-1, nullptr);  // a zombie is still in its group
    return killpg(session, 0) != 0 && errno == ESRCH && members_of(session).empty();
  };
  if (gone())
    return true;  // the common case: nothing was left
  signal_session(session, SIGTERM);
  signal_session(session, SIGCONT);
  if (within(grace_ms, gone))
    return true;
  return within(kGiveUpMs, [&] {
    signal_session(session, SIGKILL);
    return gone();
  });
}

Guard::Guard() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  start();
}

Guard::~Guard() {
  socket_.reset();
  within(kGiveUpMs, [this] { return waitpid(pid_, nullptr, WNOHANG) != 0; });
}

void Guard::start() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
    throw RunError(message(Message::kCannotStart, {"engine-guard"}), system_error_text(errno));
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
    throw RunError(message(Message::kCannotStart, {"engine-guard"}), system_error_text(error));
  }
  setpgid(pid, pid);
  pid_ = pid;
  socket_.reset(ends[0]);
}

void Guard::tell(pid_t message) {
  if (socket_.get() >= 0)
    write_all(socket_.get(), {reinterpret_cast<const char*>(&message), sizeof message});
}

void Guard::hold(pid_t session) {
  keep_alive();
  held_.insert(session);
  tell(session);
}

void Guard::release(pid_t session) {
  held_.erase(session);
  tell(-session);
}

void Guard::keep_alive() {
  // The guard never writes: its end readable means it has gone.
  pollfd gone = {socket_.get(), POLLIN, 0};
  if (socket_.get() >= 0 && poll(&gone, 1, 0) == 0)
    return;
  socket_.reset();
  waitpid(pid_, nullptr, WNOHANG);
  try {
    start();
  } catch (const RunError&) {
    return;  // tried again at the next look
  }
  for (const pid_t session : held_)
    tell(session);
}
