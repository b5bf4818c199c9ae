// What stop handling shares, on POSIX, with the code that waits for child
// processes: a descriptor to sleep on, the signals it recorded, the guard.
#ifndef ORVANE_STOP_POSIX_H_
#define ORVANE_STOP_POSIX_H_

#include <csignal>

class Guard;

/// The signals that ask this program to stop. The engine helper gets the
/// list from here.
inline constexpr int kStopSignals[] = {SIGINT, SIGHUP, SIGTERM};

/// A descriptor that becomes readable after each watched signal and each
/// SIGCHLD, so that a wait can sleep in poll() without missing either.
int wakeup_descriptor();

/// Empties the wake-up descriptor once its news has been looked at.
void clear_wakeups();

struct RecordedStop {
  int signal = 0;  // the first stop signal, or 0
  int count = 0;   // how many came
};
RecordedStop recorded_stop();

/// The guard of the StopHandling that lives. Throws std::logic_error if
/// none does: no engine starts unguarded.
Guard& run_guard();

/// Names the process group that is suspended (Ctrl+Z) and continued with
/// this program while a StopHandling lives; 0 for none.
void suspend_with(int group);

/// Writes what the console keeps for Ctrl+Z: as it suspends this program
/// (`continuing` false) the terminal's own title back, once `fg` continues
/// it orvane's again. Async-signal-safe; console_posix.cpp keeps the texts.
void write_for_suspend(bool continuing);

/// Marks the span in which a child is being waited for: a second stop
/// signal is left to that wait (it kills the child). Outside it, a second
/// signal ends this program at once, so that no stalled write holds it.
class WaitingForChild {
 public:
  WaitingForChild();
  ~WaitingForChild();
  WaitingForChild(const WaitingForChild&) = delete;
  WaitingForChild& operator=(const WaitingForChild&) = delete;
};

#endif  // ORVANE_STOP_POSIX_H_
