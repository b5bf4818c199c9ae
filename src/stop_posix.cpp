#include "stop.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <stdexcept>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

#include "guard_posix.h"
#include "messages.h"
#include "stop_posix.h"

namespace {

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_count = 0;
volatile sig_atomic_t g_waiting = 0;
volatile sig_atomic_t g_engine_group = 0;
int g_wakeup[2] = {-1, -1};
Guard* g_guard = nullptr;  // the living StopHandling's

void wake_up() {
  const int saved_errno = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  (void)!write(g_wakeup[1], &byte, 1);
  errno = saved_errno;
}

void record_stop(int signal_number) {
  if (g_signal == 0)
    g_signal = signal_number;
  g_count = g_count + 1;
  if (g_count > 1 && !g_waiting) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  wake_up();
}

void note_child_exit(int) { wake_up(); }

void suspend_with_engine(int);

void handle_suspend() {
  struct sigaction action = {};
  action.sa_handler = suspend_with_engine;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl+Z reaches only the terminal's foreground group, not the engine's
// session: the engine's group is suspended and continued with this program.
void suspend_with_engine(int) {
  const int saved_errno = errno;
  const pid_t group = g_engine_group;
  if (group > 0)
    killpg(group, SIGSTOP);
  write_for_suspend(false);
  signal(SIGTSTP, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(SIGTSTP);  // suspended here until continued
  handle_suspend();
  write_for_suspend(true);
  if (group > 0)
    killpg(group, SIGCONT);
  errno = saved_errno;
}

}  // namespace

int wakeup_descriptor() {
  if (g_wakeup[0] < 0) {
    if (pipe(g_wakeup) != 0)
      return -1;
    for (const int fd : g_wakeup) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction action = {};
    action.sa_handler = note_child_exit;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
  }
  return g_wakeup[0];
}

void clear_wakeups() {
  char buffer[64];
  while (read(g_wakeup[0], buffer, sizeof buffer) > 0) {
  }
}

RecordedStop recorded_stop() { return {g_signal, g_count}; }

void suspend_with(int group) { g_engine_group = group; }

Guard& run_guard() {
  if (g_guard == nullptr)
    throw std::logic_error("a child started without stop handling");
  return *g_guard;
}

WaitingForChild::WaitingForChild() { g_waiting = 1; }
WaitingForChild::~WaitingForChild() { g_waiting = 0; }

StopHandling::StopHandling() : guard_(std::make_unique<Guard>()) {
  static_assert(std::size(kStopSignals) == sizeof saved_actions_ / sizeof saved_actions_[0]);
  g_guard = guard_.get();
  wakeup_descriptor();
  g_signal = 0;
  g_count = 0;
  struct sigaction action = {};
  action.sa_handler = record_stop;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kStopSignals)
    sigaddset(&action.sa_mask, signal_number);
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], nullptr, &saved_actions_[i]);
    // A signal ignored when the program started (a job started with "&"
    // or under nohup) stays ignored, for the engine too.
    if (saved_actions_[i].sa_handler != SIG_IGN)
      sigaction(kStopSignals[i], &action, nullptr);
  }
  sigaction(SIGTSTP, nullptr, &saved_suspend_);
  if (saved_suspend_.sa_handler != SIG_IGN)
    handle_suspend();
}

StopHandling::~StopHandling() {
  g_guard = nullptr;
  guard_.reset();
  for (size_t i = 0; i < std::size(kStopSignals); ++i)
    sigaction(kStopSignals[i], &saved_actions_[i], nullptr);
  sigaction(SIGTSTP, &saved_suspend_, nullptr);
  // A stop that came after the run's last look takes the course it would
  // have taken without stop handling. One that ends the run by an
  // exception is main's to answer (end_by_stop).
  if (g_signal != 0 && std::uncaught_exceptions() == 0)
    raise(g_signal);
}

bool stop_requested() { return g_signal != 0; }

StopError stop_error() {
  switch (g_signal) {
    case SIGINT:
      return StopError(message(Message::kStoppedSigint), 128 + SIGINT);
    case SIGHUP:
      return StopError(message(Message::kStoppedSighup), 128 + SIGHUP);
    default:
      return StopError(message(Message::kStoppedSigterm), 128 + SIGTERM);
  }
}

int end_by_stop(const StopError& stop) {
  const int signal_number = stop.exit_status - 128;
  signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  // Not reached unless the signal is blocked elsewhere: the status tells it.
  return stop.exit_status;
}
