#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descriptor_posix.h"
#include "guard_posix.h"
#include "messages.h"
#include "spawn_posix.h"
#include "stop_posix.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What is left of a wait of `ms` milliseconds (-1: none), as poll takes it.
class Deadline {
 public:
  explicit Deadline(int ms)
      : unlimited_(ms < 0), end_(Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms)) {}
  int left_ms() const {
    if (unlimited_)
      return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
  }

 private:
  bool unlimited_;
  Clock::time_point end_;
};

#ifdef __linux__
// Linux passes no argument longer than 32 pages (MAX_ARG_STRLEN), its NUL
// included.
constexpr size_t kLongestArgument = 32 * 4096 - 1;
#endif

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
  pid_t pid = 0;  // which leads its process group
  bool running = false;
  int status = 0;  // once it has ended
  FileDescriptor output;  // the read end of its standard output, if captured

  // Every signal for the child goes to its group: what it started hears it
  // too, as it would from a terminal.
  void signal_group(int signal_number) const { killpg(pid, signal_number); }

  // Once it has been reaped, or is stuck past a kill: what it left in its
  // group is ended before anything else starts.
  void note_end() {
    running = false;
    suspend_with(0);
    end_group(pid, kGraceMs);
  }
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup)
    : handle_(new Handle) {
  try {
    wakeup_descriptor();  // SIGCHLD must wake a wait from now on
    adopt_orphans(true);
    ProcessStart start;
    start.pass_fd = setup.pass_fd;
    start.own_group = true;
    if (!setup.working_folder.empty())
      start.working_folder = setup.working_folder.c_str();
    FileDescriptor output_end;
    if (setup.capture_output) {
      int ends[2];
      if (pipe(ends) != 0)
        throw RunError(message(Message::kCannotStart, {argv[0]}), system_error_text(errno));
      handle_->output.reset(ends[0]);
      output_end.reset(ends[1]);
      fcntl(ends[0], F_SETFD, FD_CLOEXEC);
      fcntl(ends[1], F_SETFD, FD_CLOEXEC);
      // What it writes is read only once it has ended, and never waited for.
      fcntl(ends[0], F_SETFL, O_NONBLOCK);
      start.output_fd = output_end.get();
      start.null_streams = true;
    }
    const ChildEnvironment environment;
    start.environment = environment.pointers.data();
    const StopSignalsHeld held;
    handle_->pid = start_process(argv, start);
    handle_->running = true;
    suspend_with(handle_->pid);
    hold_group(handle_->pid);
  } catch (...) {
    if (handle_->running) {
      handle_->signal_group(SIGKILL);
      reap_within(handle_->pid, &handle_->status, kGiveUpMs);
    }
    suspend_with(0);
    delete handle_;
    throw;
  }
}

ChildProcess::~ChildProcess() {
  if (handle_->running) {
    handle_->signal_group(SIGKILL);
    reap_within(handle_->pid, &handle_->status, kGiveUpMs);
    handle_->note_end();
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
    if (!handle_->running)
      return stop.signal == 0 ? Event::kEnded : Event::kStopped;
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
