#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "deadline.h"
#include "descriptor_posix.h"
#include "guard_posix.h"
#include "messages.h"
#include "spawn_posix.h"
#include "stop_posix.h"

extern char** environ;

namespace {

// Linux passes no argument longer than 32 pages (MAX_ARG_STRLEN), its NUL
// included.
constexpr size_t kLongestArgument = 32 * 4096 - 1;

// Blocks the stop signals while it lives, so that none lands between a
// look at the recorded stop and a child being started: one that comes
// meanwhile is recorded once this ends, and the wait passes it on.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : kStopSignals)
      sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, &saved_);
  }
  ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

std::vector<std::string> own_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.push_back(*entry);
  return entries;
}

bool within_system_limits(const std::vector<std::string>& argv) {
  for (const std::string& arg : argv) {
    if (arg.size() > kLongestArgument)
      return false;
  }
  return true;
}

struct ChildProcess::Handle {
  pid_t pid = 0;  // which leads its session
  bool running = false;
  int status = 0;  // once it has ended
  FileDescriptor output;  // the read end of its standard output, if captured
  Guard* guard = nullptr;

  bool reaped_within(int ms) {
    return within(ms, [this] { return reap_children(pid, &status); });
  }

  // Once it has been reaped, or is stuck past a kill: what it left in its
  // session is ended before anything else starts; what is stuck stays held.
  void note_end() {
    running = false;
    suspend_with(0);
    if (end_session(pid, kGraceMs))
      guard->release(pid);
  }

  void kill_all() {
    signal_session(pid, SIGKILL);
    reaped_within(kGiveUpMs);
    note_end();
  }
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup)
    : handle_(new Handle) {
  try {
    handle_->guard = &run_guard();
    wakeup_descriptor();  // SIGCHLD must wake a wait from now on
    ProcessStart start;
    start.pass_fd = setup.pass_fd;
    if (!setup.working_folder.empty())
      start.working_folder = setup.working_folder.c_str();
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
      start.null_streams = true;
    }
    const ChildEnvironment environment;
    start.environment = environment.pointers.data();
    const StopSignalsBlocked blocked;
    handle_->pid = start_process(argv, start);
    handle_->running = true;
    suspend_with(handle_->pid);
    handle_->guard->hold(handle_->pid);
  } catch (...) {
    if (handle_->running)
      handle_->kill_all();
    suspend_with(0);
    delete handle_;
    throw;
  }
}

ChildProcess::~ChildProcess() {
  if (handle_->running)
    handle_->kill_all();
  delete handle_;
}

ChildProcess::Event ChildProcess::wait_for_input(int fd, OnStop on_stop, int deadline_ms) {
  WaitingForChild waiting;
  const Deadline deadline(deadline_ms);
  const int wakeup = wakeup_descriptor();
  bool passed_on = false;
  bool killed = false;
  Deadline kill_at(-1);
  Deadline give_up_at(-1);
  Deadline next_look(kGraceMs);  // for a suspended process
  for (;;) {
    if (handle_->running && reap_children(handle_->pid, &handle_->status))
      handle_->note_end();
    handle_->guard->keep_alive();
    const RecordedStop stop = recorded_stop();
    if (stop.signal != 0 && handle_->running) {
      if (!passed_on) {
        // Whenever the child started, and whether or not a terminal sent
        // the stop to its own group too, the child's session gets it now,
        // with CONT, for a suspended process would not act on it.
        signal_session(handle_->pid, stop.signal);
        signal_session(handle_->pid, SIGCONT);
        passed_on = true;
        kill_at = Deadline(on_stop == OnStop::kGrace ? kGraceMs : 0);
      }
      if (!killed && (stop.count > 1 || kill_at.passed())) {
        signal_session(handle_->pid, SIGKILL);
        killed = true;
        give_up_at = Deadline(kGiveUpMs);
      }
      if (killed && give_up_at.passed())
        handle_->note_end();  // stuck in the kernel: left to the system
    }
    if (!handle_->running)
      return stop.signal == 0 ? Event::kEnded : Event::kStopped;
    int timeout_ms;
    if (stop.signal != 0) {
      // A stop is waited out whatever the deadline: the stop's own grace rules.
      timeout_ms = killed ? give_up_at.left_ms() : kill_at.left_ms();
    } else {
      if (next_look.passed()) {
        signal_session(handle_->pid, SIGCONT, true);
        next_look = Deadline(kGraceMs);
      }
      timeout_ms = deadline.left_ms();
      if (timeout_ms == 0)
        return Event::kTimedOut;
      if (timeout_ms < 0 || timeout_ms > next_look.left_ms())
        timeout_ms = next_look.left_ms();
    }
    // After a stop only the child's end counts: what it says is moot.
    pollfd ready[2] = {{wakeup, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = (fd >= 0 && stop.signal == 0) ? 2 : 1;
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
  if (handle_->reaped_within(grace_ms))
    handle_->note_end();
  else
    handle_->kill_all();
}
