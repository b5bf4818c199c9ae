#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The signals that mean "stop": Ctrl+C, a terminal that went away, and a
// request to terminate. While a child runs they are recorded by a handler
// and acted on by ChildProcess::wait, never inside the handler.
constexpr int kInterruptionSignals[] = {SIGINT, SIGHUP, SIGTERM};

volatile sig_atomic_t g_signal = 0;         // first one that came
volatile sig_atomic_t g_signal_count = 0;   // how many came
volatile sig_atomic_t g_from_terminal = 0;  // did the first come from the terminal
int g_last_interruption = 0;                // the signal of the last kInterrupted

void record_signal(int signal_number, siginfo_t* info, void*) {
  if (g_signal == 0) {
    g_signal = signal_number;
#ifdef SI_KERNEL
    // The terminal sends Ctrl+C to its whole foreground process group, the
    // child included; a signal sent by another process may have come to
    // this program alone.
    g_from_terminal = info != nullptr && info->si_code == SI_KERNEL;
#else
    (void)info;
#endif
  }
  g_signal_count = g_signal_count + 1;
}

void note_child_exit(int) {}

// Catches the interruption signals (those not ignored when the program
// started) and SIGCHLD for as long as it lives, with them blocked except
// inside wait_for_signal(); puts everything back on destruction.
class SignalWatch {
 public:
  SignalWatch() {
    g_signal = 0;
    g_signal_count = 0;
    g_from_terminal = 0;
    sigset_t watched;
    sigemptyset(&watched);
    for (const int signal_number : kInterruptionSignals)
      sigaddset(&watched, signal_number);
    sigaddset(&watched, SIGCHLD);
    sigprocmask(SIG_BLOCK, &watched, &old_mask_);

    struct sigaction action = {};
    action.sa_sigaction = record_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kInterruptionSignals); ++i) {
      sigaction(kInterruptionSignals[i], nullptr, &old_actions_[i]);
      if (old_actions_[i].sa_handler != SIG_IGN)
        sigaction(kInterruptionSignals[i], &action, nullptr);
    }
    struct sigaction child_action = {};
    child_action.sa_handler = note_child_exit;
    child_action.sa_flags = SA_NOCLDSTOP;
    sigemptyset(&child_action.sa_mask);
    sigaction(SIGCHLD, &child_action, &old_child_action_);

    wait_mask_ = old_mask_;
    for (const int signal_number : kInterruptionSignals)
      sigdelset(&wait_mask_, signal_number);
    sigdelset(&wait_mask_, SIGCHLD);
  }

  ~SignalWatch() {
    record_pending();
    const int unanswered = answered_ ? 0 : g_signal;
    for (size_t i = 0; i < std::size(kInterruptionSignals); ++i)
      sigaction(kInterruptionSignals[i], &old_actions_[i], nullptr);
    sigaction(SIGCHLD, &old_child_action_, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    // A signal that no wait answered takes the course it would have taken
    // without the watch.
    if (unanswered != 0)
      raise(unanswered);
  }

  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  /// The signal mask a child should start with: the one this program had.
  const sigset_t& child_mask() const { return old_mask_; }

  /// Sleeps until a watched signal has been handled.
  void wait_for_signal() { sigsuspend(&wait_mask_); }

  /// Lets an interruption that came while the signals were blocked reach
  /// its handler, so that it is recorded now.
  void record_pending() {
    sigset_t pending;
    sigpending(&pending);
    for (const int signal_number : kInterruptionSignals) {
      if (sigismember(&pending, signal_number)) {
        wait_for_signal();
        return;
      }
    }
  }

  /// The recorded interruption has been acted on.
  void answer() { answered_ = true; }

 private:
  sigset_t old_mask_;
  sigset_t wait_mask_;
  struct sigaction old_actions_[std::size(kInterruptionSignals)];
  struct sigaction old_child_action_;
  bool answered_ = false;
};

// Spawn attributes, freed on every way out.
struct SpawnAttributes {
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t attributes;
};

std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// An argument with a NUL in it would reach the child cut short.
void check_arguments(const std::vector<std::string>& argv) {
  for (const std::string& arg : argv) {
    if (arg.find('\0') != std::string::npos)
      throw ArgumentsRefused("cannot start " + argv[0], "an argument holds a NUL character");
  }
}

}  // namespace

struct ChildProcess::Handle {
  pid_t pid = 0;
  bool running = false;
  SignalWatch signals;
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : handle_(new Handle) {
  try {
    check_arguments(argv);
    SpawnAttributes spawn;
    posix_spawnattr_setsigmask(&spawn.attributes, &handle_->signals.child_mask());
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> arguments = c_arguments(argv);
    const int error = posix_spawn(&handle_->pid, argv[0].c_str(), nullptr, &spawn.attributes,
                                  arguments.data(), environ);
    if (error == E2BIG)
      throw ArgumentsRefused("cannot start " + argv[0], std::strerror(error));
    if (error != 0)
      throw RunError("cannot start " + argv[0], std::strerror(error));
    handle_->running = true;
  } catch (...) {
    delete handle_;
    throw;
  }
}

ChildProcess::~ChildProcess() {
  if (handle_->running) {
    kill(handle_->pid, SIGKILL);
    while (waitpid(handle_->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  delete handle_;
}

ChildExit ChildProcess::wait() {
  int status = 0;
  bool forwarded = false;
  bool killed = false;
  for (;;) {
    const pid_t done = waitpid(handle_->pid, &status, WNOHANG);
    if (done == handle_->pid)
      break;
    if (done < 0 && errno != EINTR)
      throw RunError("cannot wait for " + std::to_string(handle_->pid), std::strerror(errno));
    if (g_signal != 0 && !forwarded) {
      if (!g_from_terminal)
        kill(handle_->pid, g_signal);
      forwarded = true;
    }
    if (g_signal_count > 1 && !killed) {
      kill(handle_->pid, SIGKILL);
      killed = true;
    }
    if (done == 0)
      handle_->signals.wait_for_signal();
  }
  handle_->running = false;
  // Ctrl+C reaches the child and this program at once; the child may be
  // gone before the signal got here through the blocked mask.
  handle_->signals.record_pending();
  if (g_signal != 0) {
    g_last_interruption = g_signal;
    handle_->signals.answer();
    return ChildExit::kInterrupted;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return ChildExit::kSuccess;
  return ChildExit::kFailure;
}

void start_detached(const std::vector<std::string>& argv) {
  check_arguments(argv);
  std::vector<char*> arguments = c_arguments(argv);
  pid_t pid;
  const int error =
      posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, arguments.data(), environ);
  if (error != 0)
    throw RunError("cannot start " + argv[0], std::strerror(error));
}

std::string interruption_description() {
  switch (g_last_interruption) {
    case SIGINT:
      return "interrupted (SIGINT)";
    case SIGHUP:
      return "interrupted: the terminal went away (SIGHUP)";
    case SIGTERM:
      return "interrupted: asked to terminate (SIGTERM)";
    default:
      return "interrupted";
  }
}

int interruption_exit_status() { return 128 + g_last_interruption; }
