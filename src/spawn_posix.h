// Starting a program on POSIX: the one way this program starts a child,
// posix_spawn where it can carry all a start needs, else fork and exec.
#ifndef ORVANE_SPAWN_POSIX_H_
#define ORVANE_SPAWN_POSIX_H_

#include <string>
#include <sys/types.h>
#include <vector>

#include "error.h"

/// What a started program gets besides its arguments.
struct ProcessStart {
  char* const* environment = nullptr;  // as execve takes it
  int pass_fd = -1;                    // becomes its descriptor 3
  const char* working_folder = nullptr;
  bool own_group = false;    // leads a process group of its own, out of the terminal's
  bool own_session = false;  // a session of its own (the desktop opener)
  int output_fd = -1;        // its standard output, if not -1
  bool null_streams = false; // its standard input and error (and output, unless
                             // output_fd says) on /dev/null
};

/// child_environment(own_environment()) as execve takes it, alive as long
/// as it is.
struct ChildEnvironment {
  ChildEnvironment();
  std::vector<std::string> entries;
  std::vector<char*> pointers;
};

/// A program that could not be started, with the system's reason.
struct StartFailed : RunError {
  StartFailed(const std::string& what, const std::string& why, int error)
      : RunError(what, why), error(error) {}
  int error;
};

/// Starts `argv[0]`, a full path, with `argv` as it is. The stop signals
/// are unblocked in it, and the signals this program handles take their
/// default course; one ignored when this program started stays ignored. A
/// start the system refuses for want of processes (EAGAIN) is tried again
/// for a moment, as shells do. Returns its pid; throws ArgumentsRefused
/// (E2BIG), or StartFailed.
pid_t start_process(const std::vector<std::string>& argv, const ProcessStart& start);

/// fork(), tried again for a moment while the system has no process to
/// spare. For a process of this program's own, that runs no other program.
pid_t fork_retrying();

#endif  // ORVANE_SPAWN_POSIX_H_
