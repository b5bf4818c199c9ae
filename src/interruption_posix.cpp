#include "interruption.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

#include "interruption_posix.h"
#include "messages.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGHUP, SIGTERM};

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_count = 0;
volatile sig_atomic_t g_from_terminal = 0;
volatile sig_atomic_t g_waiting = 0;
int g_wakeup[2] = {-1, -1};

void wake_up() {
  const int saved_errno = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  (void)!write(g_wakeup[1], &byte, 1);
  errno = saved_errno;
}

void record_stop(int signal_number, siginfo_t* info, void*) {
  if (g_signal == 0) {
    g_signal = signal_number;
#ifdef SI_KERNEL
    // The terminal sends Ctrl+C to its whole foreground process group, the
    // engine included; a signal that another process sent may have come to
    // this program alone.
    g_from_terminal = info != nullptr && info->si_code == SI_KERNEL;
#else
    (void)info;
#endif
  }
  g_count = g_count + 1;
  if (g_count > 1 && !g_waiting) {
    signal(signal_number, SIG_DFL);
    raise(signal_number);
  }
  wake_up();
}

void note_child_exit(int) { wake_up(); }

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

RecordedStop recorded_stop() {
  RecordedStop stop;
  stop.signal = g_signal;
  stop.count = g_count;
  stop.from_terminal = g_from_terminal;
  return stop;
}

WaitingForChild::WaitingForChild() { g_waiting = 1; }
WaitingForChild::~WaitingForChild() { g_waiting = 0; }

StopHandling* StopHandling::active_ = nullptr;

StopHandling::StopHandling() {
  static_assert(std::size(kStopSignals) == sizeof saved_actions_ / sizeof saved_actions_[0]);
  active_ = this;
  wakeup_descriptor();
  g_signal = 0;
  g_count = 0;
  g_from_terminal = 0;
  struct sigaction action = {};
  action.sa_sigaction = record_stop;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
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
}

StopHandling::~StopHandling() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i)
    sigaction(kStopSignals[i], &saved_actions_[i], nullptr);
  active_ = nullptr;
  // A stop that nothing answered takes the course it would have taken
  // without stop handling.
  if (g_signal != 0 && !answered_)
    raise(g_signal);
}

bool stop_requested() { return g_signal != 0; }

Interrupted interruption() {
  if (StopHandling::active_ != nullptr)
    StopHandling::active_->answered_ = true;
  switch (g_signal) {
    case SIGINT:
      return Interrupted(message(Message::kInterruptedSigint), 128 + SIGINT);
    case SIGHUP:
      return Interrupted(message(Message::kInterruptedSighup), 128 + SIGHUP);
    default:
      return Interrupted(message(Message::kInterruptedSigterm), 128 + SIGTERM);
  }
}
