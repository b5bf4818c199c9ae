/*
 * Starts child programs with posix_spawn and forks, trying both again while the system answers
 * EAGAIN. start_process builds the null-ended argument array, moves a passed descriptor numbered 0
 * to 3 up to 4 or higher, and hands both to spawn, which queues the child's descriptor changes in
 * the order they are carried out. A failed start comes back as an error number and leaves
 * start_process as an exception.
 */
#include "spawn_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "child_process.h"
#include "messages.h"

namespace {

// The pointers borrow the strings' own memory, so argv must outlive them unchanged.
std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int spawn(pid_t* pid, char* const* argv, const ProcessStart& start) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  if (start.pass_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, start.pass_fd, 3);
  if (start.null_streams) {
    // Opened for both reading and writing, so that copies of it can serve as output streams too.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    if (start.output_fd < 0)
      posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  }
  if (start.output_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, start.output_fd, STDOUT_FILENO);
  if (start.working_folder != nullptr)
    posix_spawn_file_actions_addchdir_np(&actions, start.working_folder);
  const int error = retrying_while_busy(
      [&] { return posix_spawn(pid, argv[0], &actions, &attributes, argv, start.environment); });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace

// entries is declared before pointers, so it is filled first and pointers can refer into it.
ChildEnvironment::ChildEnvironment()
    : entries(child_environment(own_environment())), pointers(c_arguments(entries)) {}

pid_t fork_retrying() {
  pid_t pid = -1;
  const int error = retrying_while_busy([&] {
    pid = fork();
    return pid < 0 ? errno : 0;
  });
  // Set last, since the waiting between attempts may change errno; it is 0 after a successful
  // fork.
  errno = error;
  return pid;
}

pid_t start_process(const std::vector<std::string>& argv, const ProcessStart& start) {
  std::vector<char*> arguments = c_arguments(argv);
  // Descriptor 3 may be the one passed: it must survive the others' moves.
  int moved = -1;
  ProcessStart own = start;
  if (start.pass_fd >= 0 && start.pass_fd <= 3) {
    moved = fcntl(start.pass_fd, F_DUPFD_CLOEXEC, 4);
    own.pass_fd = moved;
  }
  pid_t pid = -1;
  const int error = spawn(&pid, arguments.data(), own);
  if (moved >= 0)
    close(moved);
  if (error == 0)
    return pid;
  const std::string what = message(Message::kCannotStart, {argv[0]});
  if (error == E2BIG)
    throw ArgumentsRefused(what, system_error_text(error));
  throw RunError(what, system_error_text(error));
}
