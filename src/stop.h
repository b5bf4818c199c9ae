// A user's request to stop: Ctrl+C, or on POSIX SIGINT, SIGTERM and SIGHUP;
// on Windows the console's Ctrl+C, Ctrl+Break and close events. While a
// StopHandling lives, such a request is recorded, never acted on where it
// lands; the batch stops at the next point that asks, and a child that is
// being waited for is stopped and waited out first (see ChildProcess).
#ifndef ORVANE_STOP_H_
#define ORVANE_STOP_H_

#ifndef _WIN32
#include <csignal>
#include <memory>
class Guard;
#endif

#include "error.h"

/// Records stop requests instead of their default course while it lives.
/// One at a time. On POSIX it owns the run's guard (guard_posix.h): the
/// engine starts only while it lives.
class StopHandling {
 public:
  StopHandling();
  ~StopHandling();
  StopHandling(const StopHandling&) = delete;
  StopHandling& operator=(const StopHandling&) = delete;

#ifndef _WIN32
 private:
  struct sigaction saved_actions_[3];  // SIGINT's, SIGHUP's and SIGTERM's before
  struct sigaction saved_suspend_;     // SIGTSTP's before
  std::unique_ptr<Guard> guard_;
#endif
};

/// True once a stop has been requested.
bool stop_requested();

/// The recorded stop as the error that ends the run: a description for the
/// report and the exit status that tells whoever started this program.
StopError stop_error();

/// Throws stop_error() if a stop has been requested.
inline void stop_if_requested() {
  if (stop_requested())
    throw stop_error();
}

/// Ends this program as `stop` asks, once its clean-up is done. On POSIX it
/// dies by the stop's own signal, with that signal's default course, so
/// that the shell or script that started it sees the signal and stops too
/// (it shows the status as 128 + the signal's number). On Windows it
/// returns the exit status to end with, STATUS_CONTROL_C_EXIT.
int end_by_stop(const StopError& stop);

#endif  // ORVANE_STOP_H_
