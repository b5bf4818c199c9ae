#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <memory>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "descriptor_posix.h"
#include "messages.h"
#include "process_tree_posix.h"
#include "stop_posix.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long a child that heard a stop gets to end by itself before its
// whole group is killed, and what it started with it.
constexpr int kGraceMs = 2000;
// Past the kill, a process that still does not end is stuck in the kernel:
// it is left to the system rather than holding this program.
constexpr int kGiveUpMs = 3000;

constexpr int kStopSignals[] = {SIGINT, SIGHUP, SIGTERM};

// What is left of a wait of `ms` milliseconds (-1: none), as poll takes it.
class Deadline {
 public:
  explicit Deadline(int ms)
      : unlimited_(ms < 0),
        end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms)) {}
  int left_ms() const {
    if (unlimited_)
      return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
  }

 private:
  bool unlimited_;
  std::chrono::steady_clock::time_point end_;
};

#ifdef __linux__
// Linux passes no argument longer than 32 pages (MAX_ARG_STRLEN), its NUL
// included.
constexpr size_t kLongestArgument = 32 * 4096 - 1;
#endif

std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Holds the stop signals back while it lives, so that none lands between a
// look at the recorded stop and a child being started: one that comes
// meanwhile is recorded once this ends, and the wait passes it on.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kStopSignals)
      sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Closes every descriptor from `first` on.
void close_from(int first) {
#if defined(__linux__) && defined(SYS_close_range)
  if (syscall(SYS_close_range, first, ~0U, 0) == 0)
    return;
#endif
  const long limit = sysconf(_SC_OPEN_MAX);
  for (int fd = first; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd)
    close(fd);
}

// What a started child gets besides its arguments and environment.
struct Start {
  int pass_fd = -1;                // becomes its descriptor 3
  const char* working_folder = nullptr;
  pid_t group = -1;                // the process group it joins; -1: this program's
  bool new_session = false;        // a session of its own (the opener)
  bool null_streams = false;       // standard streams on /dev/null
  int output_fd = -1;              // its standard output, with input and error on /dev/null
  bool dies_with_this_program = false;
};

// A child that could not be started, with the system's reason.
struct StartFailed : RunError {
  StartFailed(const std::string& what, const std::string& why, int error)
      : RunError(what, why), error(error) {}
  int error;
};

// In the child, between fork and exec: only system calls from here on.
[[noreturn]] void become(const char* program, char* const* argv, char* const* envp,
                         const Start& start, pid_t parent, int report_fd) {
  // The handlers are this program's: the child takes the default course of
  // each signal handled here; one ignored when this program started stays
  // ignored.
  for (const int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGCHLD, SIGTSTP}) {
    struct sigaction action;
    if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
      signal(signal_number, SIG_DFL);
  }
  if (start.group >= 0) {
    setpgid(0, start.group);
    // Out of the terminal's foreground group: its reads fail instead of
    // stopping it, and its writes and terminal settings go through.
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
  }
  if (start.new_session)
    setsid();
#ifdef __linux__
  if (start.dies_with_this_program) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // This program may have gone before the request took hold.
    if (getppid() != parent)
      _exit(127);
  }
#else
  (void)parent;
#endif
  if (start.pass_fd >= 0) {
    if (start.pass_fd == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(start.pass_fd, 3);
  }
  if (start.null_streams || start.output_fd >= 0) {
    const int null = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      dup2(fd == STDOUT_FILENO && start.output_fd >= 0 ? start.output_fd : null, fd);
  }
  int error = 0;
  if (start.working_folder != nullptr && chdir(start.working_folder) != 0)
    error = errno;
  if (error == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, argv, envp);
    error = errno;
  }
  (void)!write(report_fd, &error, sizeof error);
  _exit(127);
}

// The one way a child is started here: fork, then exec. Returns its pid,
// or throws RunError (ArgumentsRefused for E2BIG) if it could not be
// started.
pid_t start_child(const std::vector<std::string>& argv, char** environment, const Start& start) {
  std::vector<char*> arguments = c_arguments(argv);
  int report[2];  // the exec's errno, if it fails; its end closes on exec
  if (pipe(report) != 0)
    throw RunError(message(Message::kCannotStart, {argv[0]}), system_error_text(errno));
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const FileDescriptor read_end(report[0]);
  FileDescriptor write_end(report[1]);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0)
    become(argv[0].c_str(), arguments.data(), environment, start, parent, write_end.get());
  if (pid < 0)
    throw RunError(message(Message::kCannotStart, {argv[0]}), system_error_text(errno));
  // Both sides ask, so that the group holds it before either goes on.
  if (start.group >= 0)
    setpgid(pid, start.group == 0 ? pid : start.group);
  write_end.reset();
  int error = 0;
  ssize_t got;
  while ((got = read(read_end.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got <= 0)
    return pid;
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (error == E2BIG)
    throw ArgumentsRefused(message(Message::kCannotStart, {argv[0]}), system_error_text(error));
  throw StartFailed(message(Message::kCannotStart, {argv[0]}), system_error_text(error), error);
}

// A process of this program's that leads the engine's process group and
// outlives it only to end it: if this program dies, even by SIGKILL, the
// keeper's end of a socket closes without a word, and the keeper kills the
// whole group, itself included. Told to leave, it leaves alone.
class GroupKeeper {
 public:
  explicit GroupKeeper(const std::string& program) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw RunError(message(Message::kCannotStart, {program}), system_error_text(errno));
    line_.reset(ends[0]);
    const FileDescriptor keeper_end(ends[1]);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    setsockopt(ends[0], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    pid_ = fork();
    if (pid_ == 0)
      keep(keeper_end.get());
    if (pid_ < 0)
      throw RunError(message(Message::kCannotStart, {program}), system_error_text(errno));
    setpgid(pid_, pid_);
  }
  ~GroupKeeper() { release(); }
  GroupKeeper(const GroupKeeper&) = delete;
  GroupKeeper& operator=(const GroupKeeper&) = delete;

  pid_t group() const { return pid_; }

  // Lets the keeper go without touching the group. Its status is reaped
  // with the other children's.
  void release() {
    if (line_.get() >= 0)
      write_all(line_.get(), "x");
    line_.reset();
  }

 private:
  [[noreturn]] static void keep(int line) {
    setpgid(0, 0);
    // The stops this program passes to the group are not for the keeper.
    for (const int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGQUIT})
      signal(signal_number, SIG_IGN);
    signal(SIGCHLD, SIG_DFL);
    dup2(line, 3);
    close_from(4);
    const int null = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      dup2(null, fd);
    if (null > STDERR_FILENO)
      close(null);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char byte;
    ssize_t got;
    while ((got = read(3, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
      kill(0, SIGKILL);
    _exit(0);
  }

  pid_t pid_ = -1;
  FileDescriptor line_;
};

// Waits up to `ms` for process `pid` to end, and reaps it; true if it did.
bool reap_within(pid_t pid, int* status, int ms) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (reap_children(pid, status))
      return true;
    if (Clock::now() >= until)
      return false;
    poll(nullptr, 0, 10);
  }
}


// child_environment() as execve takes it, alive as long as it is.
struct ChildEnvironment {
  ChildEnvironment()
      : entries(child_environment(own_environment())), pointers(c_arguments(entries)) {}
  std::vector<std::string> entries;
  std::vector<char*> pointers;
};

}  // namespace

std::vector<std::string> own_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.push_back(*entry);
  return entries;
}

bool within_system_limits(const std::vector<std::string>& argv) {
#ifdef __linux__
  for (const std::string& arg : argv) {
    if (arg.size() > kLongestArgument)
      return false;
  }
#else
  (void)argv;  // the system says so itself (E2BIG)
#endif
  return true;
}

struct ChildProcess::Handle {
  std::unique_ptr<GroupKeeper> keeper;
  pid_t pid = 0;
  bool running = false;
  int status = 0;  // once it has ended

  // Every signal for the child goes to its group: what it started hears it
  // too, as it would from a terminal.
  void signal_group(int signal_number) const {
    if (keeper)
      killpg(keeper->group(), signal_number);
    kill(pid, signal_number);
  }

  void note_end() {
    running = false;
    suspend_with(0);
    keeper->release();
  }
  FileDescriptor output;  // the read end of its standard output, if captured
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup)
    : handle_(new Handle) {
  try {
    check_arguments(argv);
    wakeup_descriptor();  // SIGCHLD must wake a wait from now on
    adopt_orphans(true);
    Start start;
    start.pass_fd = setup.pass_fd;
    if (!setup.working_folder.empty())
      start.working_folder = setup.working_folder.c_str();
    start.dies_with_this_program = true;
    FileDescriptor output_end;
    if (setup.capture_output) {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0)
        throw RunError(message(Message::kCannotStart, {argv[0]}), system_error_text(errno));
      handle_->output.reset(ends[0]);
      output_end.reset(ends[1]);
      // What it writes is read only once it has ended, and never waited for.
      fcntl(ends[0], F_SETFL, O_NONBLOCK);
      start.output_fd = output_end.get();
    }
    ChildEnvironment environment;
    const StopSignalsHeld held;
    handle_->keeper = std::make_unique<GroupKeeper>(argv[0]);
    start.group = handle_->keeper->group();
    handle_->pid = start_child(argv, environment.pointers.data(), start);
    handle_->running = true;
    suspend_with(start.group);
  } catch (...) {
    delete handle_;
    throw;
  }
}

ChildProcess::~ChildProcess() {
  if (handle_->running) {
    handle_->signal_group(SIGKILL);
    // It may have been reaped with the rest of the tree already.
    reap_within(handle_->pid, &handle_->status, kGiveUpMs);
    suspend_with(0);
  }
  delete handle_;
}

int ChildProcess::pid() const { return handle_->pid; }

ChildProcess::Event ChildProcess::wait_for_input(int fd, OnStop on_stop, int deadline_ms) {
  WaitingForChild waiting;
  const Deadline deadline(deadline_ms);
  const int wakeup = wakeup_descriptor();
  bool passed_on = false;
  bool killed = false;
  Clock::time_point kill_at;
  Clock::time_point give_up_at;
  for (;;) {
    if (handle_->running && reap_children(handle_->pid, &handle_->status))
      handle_->note_end();
    const RecordedStop stop = recorded_stop();
    const Clock::time_point now = Clock::now();
    if (stop.signal != 0 && handle_->running) {
      if (!passed_on) {
        // Whenever the child started, and whether or not a terminal sent
        // the stop to its own group too, the child's group gets it now.
        handle_->signal_group(stop.signal);
        handle_->signal_group(SIGCONT);  // a stopped process would not act on it
        passed_on = true;
        kill_at = now + std::chrono::milliseconds(on_stop == OnStop::kGrace ? kGraceMs : 0);
      }
      if (!killed && (stop.count > 1 || now >= kill_at)) {
        handle_->signal_group(SIGKILL);
        killed = true;
        give_up_at = now + std::chrono::milliseconds(kGiveUpMs);
      }
      if (killed && now >= give_up_at)
        handle_->note_end();  // stuck in the kernel: left to the system
    }
    if (!handle_->running) {
      if (stop.signal == 0)
        return Event::kEnded;
      end_descendants(kGraceMs);
      return Event::kStopped;
    }
    int timeout_ms = -1;
    if (stop.signal != 0) {
      const Clock::time_point next = killed ? give_up_at : kill_at;
      timeout_ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1);
    }
    // After a stop only the child's end counts: what it says is moot.
    pollfd ready[2] = {{wakeup, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = (fd >= 0 && stop.signal == 0) ? 2 : 1;
    // A stop is waited out whatever the deadline: the stop's own grace rules.
    if (stop.signal == 0) {
      timeout_ms = deadline.left_ms();
      if (timeout_ms == 0)
        return Event::kTimedOut;
    }
    if (poll(ready, count, timeout_ms) < 0 && errno != EINTR)
      throw RunError(message(Message::kCannotWaitFor, {std::to_string(handle_->pid)}),
                     system_error_text(errno));
    clear_wakeups();
    if (count == 2 && ready[1].revents != 0 && recorded_stop().signal == 0)
      return Event::kReadable;
  }
}

ChildExit ChildProcess::wait() { return wait(-1); }

ChildExit ChildProcess::wait(int deadline_ms) {
  switch (wait_for_input(-1, OnStop::kGrace, deadline_ms)) {
    case Event::kStopped:
      return ChildExit::kStopped;
    case Event::kTimedOut:
      end(0);
      return ChildExit::kFailure;
    default:
      break;
  }
  const int status = handle_->status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildExit::kSuccess
                                                        : ChildExit::kFailure;
}

std::string ChildProcess::captured_output() {
  std::string output;
  char buffer[4096];
  ssize_t got;
  while (handle_->output.get() >= 0 &&
         ((got = read(handle_->output.get(), buffer, sizeof buffer)) > 0 ||
          (got < 0 && errno == EINTR))) {
    if (got > 0)
      output.append(buffer, static_cast<size_t>(got));
  }
  return output;
}

void ChildProcess::end(int grace_ms) {
  if (!handle_->running)
    return;
  if (!reap_within(handle_->pid, &handle_->status, grace_ms)) {
    handle_->signal_group(SIGKILL);
    reap_within(handle_->pid, &handle_->status, kGiveUpMs);
  }
  handle_->note_end();
}

void start_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  check_arguments(argv);
  ChildEnvironment environment;
  // The opener goes to the system's reaper, not to this program.
  adopt_orphans(false);
  // A go-between starts it and ends at once: the opener is then nobody's
  // child here, and the go-between's status says whether it started.
  const pid_t go_between = fork();
  if (go_between < 0)
    throw RunError(message(Message::kCannotStart, {program}), system_error_text(errno));
  if (go_between == 0) {
    Start start;
    start.new_session = true;
    start.null_streams = true;
    try {
      start_child(argv, environment.pointers.data(), start);
    } catch (const ArgumentsRefused&) {
      _exit(E2BIG);
    } catch (const StartFailed& failure) {
      _exit(failure.error);
    } catch (...) {
      _exit(EAGAIN);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(go_between, &status, 0) < 0) {
    if (errno != EINTR)
      throw RunError(message(Message::kCannotStart, {program}), system_error_text(errno));
  }
  const int error = WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
  if (error != 0)
    throw RunError(message(Message::kCannotStart, {program}), system_error_text(error));
}
