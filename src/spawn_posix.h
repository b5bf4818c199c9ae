// Starting a program on POSIX: the one way this program starts a child,
// posix_spawn, the child leading a session of its own.
#ifndef ORVANE_SPAWN_POSIX_H_
#define ORVANE_SPAWN_POSIX_H_

#include <cerrno>
#include <string>
#include <sys/types.h>
#include <vector>

#include "deadline.h"
#include "error.h"

/// How long a start that finds no process to spare (EAGAIN) is tried
/// again, as shells do.
inline constexpr int kBusyRetryMs = 2000;

/// Calls `attempt`, which returns 0 or an errno, again while it gives
/// EAGAIN, for up to `ms`; returns its last answer.
template <typename Attempt>
int retrying_while_busy(Attempt attempt, int ms = kBusyRetryMs) {
  int error = 0;
  within(ms, [&] { return (error = attempt()) != EAGAIN; });
  return error;
}

/// What a started program gets besides its arguments.
struct ProcessStart {
  char* const* environment = nullptr;  // as execve takes it
  int pass_fd = -1;                    // becomes its descriptor 3
  const char* working_folder = nullptr;
  int output_fd = -1;         // its standard output, if not -1
  bool null_streams = false;  // its standard input and error (and output, unless
                              // output_fd says) on /dev/null
};

/// child_environment(own_environment()) as execve takes it, alive as long
/// as it is.
struct ChildEnvironment {
  ChildEnvironment();
  std::vector<std::string> entries;
  std::vector<char*> pointers;
};

/// Starts `argv[0]`, a full path, with `argv` as it is, leading a session
/// of its own (see guard_posix.h), its signal mask empty, the signals this
/// program handles at their default course (one ignored when this program
/// started stays ignored). Returns its pid, its session's id too; throws
/// ArgumentsRefused (E2BIG), or RunError.
pid_t start_process(const std::vector<std::string>& argv, const ProcessStart& start);

/// fork(), tried again while the system has no process to spare.
pid_t fork_retrying();

#endif  // ORVANE_SPAWN_POSIX_H_
