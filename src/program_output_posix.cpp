/*
 * Runs a program with its standard output on a pipe and collects what it writes until the end of
 * that output or the deadline, whichever comes first. The end of output counts as an answer; a
 * timeout or a read error gets the program killed. In both cases the child is then reaped, and the
 * text is handed to first_line_of only after an exit with status 0.
 */
#include "program_output.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descriptor_posix.h"

// POSIX has the program declare this itself; the child gets our environment through it.
extern char** environ;

namespace {

// Waits for `pid` and returns its status, or -1.
int wait_for(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handler that interrupts the wait must not lose the child. Other errors end it, such
    // as ECHILD when the child has already been reaped elsewhere.
    if (errno != EINTR)
      return -1;
  }
  return status;
}

}  // namespace

std::optional<std::string> first_output_line(const std::vector<std::string>& argv,
                                             int deadline_ms) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return std::nullopt;
  FileDescriptor read_end(ends[0]);
  FileDescriptor write_end(ends[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The signals this program handles or ignores take their default course
  // in the child, with none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  // The same set serves twice: still empty here, it is the signal mask; filled by the loop below,
  // it lists the signals to reset.
  posix_spawnattr_setsigmask(&attributes, &signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
    sigaddset(&signals, signal);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> arguments;
  for (const std::string& arg : argv)
    arguments.push_back(const_cast<char*>(arg.c_str()));
  // The argument array must end with a null pointer. The others point into `argv`, which outlives
  // the call.
  arguments.push_back(nullptr);
  pid_t pid;
  const int error = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, arguments.data(),
                                environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0)
    return std::nullopt;
  // The pipe reports its end only when no write end is open. With ours kept, read would never
  // return 0 and every run would last until the deadline.
  write_end.reset();

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  std::string output;
  bool in_time = false;
  for (;;) {
    // Worked out anew on each turn, so interruptions and small reads do not extend the deadline.
    // The cast drops fractions: 0.9 ms left counts as 0 and ends the loop.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      break;
    pollfd readable = {read_end.get(), POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      break;
    char buffer[4096];
    const ssize_t got = read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      in_time = got == 0;  // the end of its output
      break;
    }
    // Past 4096 bytes the output is still read but dropped, so that the program does not block on
    // a full pipe. The size is tested before appending, so 4095 bytes can still grow to 8191.
    if (output.size() < 4096)
      output.append(buffer, static_cast<size_t>(got));
  }
  if (!in_time)
    kill(pid, SIGKILL);
  // Reaped after a kill too, or the child would stay behind as a zombie.
  const int status = wait_for(pid);
  if (!in_time || status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return first_line_of(output);
}
