// The failure that stops a run: what failed and why, reported once by main.
#ifndef ORVANE_ERROR_H_
#define ORVANE_ERROR_H_

#include <stdexcept>
#include <string>

struct RunError : std::runtime_error {
  RunError(const std::string& what_failed, const std::string& why,
           const std::string& next_step = "")
      : std::runtime_error(what_failed + ": " + why), why(why), next_step(next_step) {}
  std::string why;
  /// What the user can do about it, where that is known.
  std::string next_step;
};

/// A user's stop during the batch, ending the run with `exit_status`.
struct StopError : std::runtime_error {
  StopError(const std::string& description, int exit_status)
      : std::runtime_error(description), exit_status(exit_status) {}
  int exit_status;
};

/// The run ends early, in good order, its message printed.
struct EarlyExit {
  int exit_status;
};

#endif  // ORVANE_ERROR_H_
