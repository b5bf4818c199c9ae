#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descriptor_posix.h"
#include "interruption_posix.h"
#include "messages.h"
#include "process_tree_posix.h"

extern char** environ;

namespace {

// How long what the engine started gets to end by itself after a stop.
constexpr int kGraceMs = 2000;

#ifdef __linux__
// Linux passes no argument longer than 32 pages (MAX_ARG_STRLEN), its NUL
// included.
constexpr size_t kLongestArgument = 32 * 4096 - 1;
#endif

// Spawn attributes and file actions, freed on every way out.
struct SpawnSetup {
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
};

std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool within_system_limits(const std::vector<std::string>& argv) {
#ifdef __linux__
  for (const std::string& arg : argv) {
    if (arg.size() > kLongestArgument)
      return false;
  }
#else
  (void)argv;  // the system says so itself (E2BIG)
#endif
  return true;
}

struct ChildProcess::Handle {
  pid_t pid = 0;
  bool running = false;
  int status = 0;  // once it has ended
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup)
    : handle_(new Handle) {
  const int pass_fd = setup.pass_fd;
  try {
    check_arguments(argv);
    wakeup_descriptor();  // SIGCHLD must wake a wait from now on
    adopt_orphans(true);
    SpawnSetup spawn;
    // dup2 onto itself would leave close-on-exec set: pass a copy.
    const FileDescriptor copy(pass_fd == 3 ? fcntl(pass_fd, F_DUPFD_CLOEXEC, 4) : -1);
    if (pass_fd >= 0)
      posix_spawn_file_actions_adddup2(&spawn.actions, copy.get() >= 0 ? copy.get() : pass_fd, 3);
    if (!setup.working_folder.empty())
      posix_spawn_file_actions_addchdir_np(&spawn.actions, setup.working_folder.c_str());
    std::vector<char*> arguments = c_arguments(argv);
    std::vector<char*> environment =
        setup.environment ? c_arguments(*setup.environment) : std::vector<char*>();
    const int error =
        posix_spawn(&handle_->pid, argv[0].c_str(), &spawn.actions, &spawn.attributes,
                    arguments.data(), setup.environment ? environment.data() : environ);
    if (error == E2BIG)
      throw ArgumentsRefused(message(Message::kCannotStart, {argv[0]}), system_error_text(error));
    if (error != 0)
      throw RunError(message(Message::kCannotStart, {argv[0]}), system_error_text(error));
    handle_->running = true;
  } catch (...) {
    delete handle_;
    throw;
  }
}

ChildProcess::~ChildProcess() {
  if (handle_->running) {
    kill(handle_->pid, SIGKILL);
    // It may have been reaped with the rest of the tree already.
    while (waitpid(handle_->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  delete handle_;
}

int ChildProcess::pid() const { return handle_->pid; }

ChildProcess::Event ChildProcess::wait_for_input(int fd) {
  WaitingForChild waiting;
  const int wakeup = wakeup_descriptor();
  bool forwarded = false;
  bool killed = false;
  for (;;) {
    if (handle_->running && reap_children(handle_->pid, &handle_->status))
      handle_->running = false;
    const RecordedStop stop = recorded_stop();
    if (stop.signal != 0 && handle_->running) {
      if (!forwarded) {
        // Ctrl+C at the terminal has reached the child already.
        if (!stop.from_terminal)
          kill(handle_->pid, stop.signal);
        kill(handle_->pid, SIGCONT);
        forwarded = true;
      }
      if (stop.count > 1 && !killed) {
        kill(handle_->pid, SIGKILL);
        killed = true;
      }
    }
    if (!handle_->running) {
      if (stop.signal == 0)
        return Event::kEnded;
      end_descendants(kGraceMs);
      return Event::kInterrupted;
    }
    // After a stop only the child's end counts: what it says is moot.
    pollfd ready[2] = {{wakeup, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = (fd >= 0 && stop.signal == 0) ? 2 : 1;
    if (poll(ready, count, -1) < 0 && errno != EINTR)
      throw RunError(message(Message::kCannotWaitFor, {std::to_string(handle_->pid)}),
                     system_error_text(errno));
    clear_wakeups();
    if (count == 2 && ready[1].revents != 0 && recorded_stop().signal == 0)
      return Event::kReadable;
  }
}

ChildExit ChildProcess::wait() {
  if (wait_for_input(-1) == Event::kInterrupted)
    return ChildExit::kInterrupted;
  const int status = handle_->status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildExit::kSuccess
                                                        : ChildExit::kFailure;
}

void ChildProcess::end(int grace_ms) {
  if (!handle_->running)
    return;
  for (int waited = 0; waited < grace_ms; waited += 10) {
    if (reap_children(handle_->pid, &handle_->status)) {
      handle_->running = false;
      return;
    }
    poll(nullptr, 0, 10);
  }
  kill(handle_->pid, SIGKILL);
  while (waitpid(handle_->pid, &handle_->status, 0) < 0 && errno == EINTR) {
  }
  handle_->running = false;
}

void start_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  check_arguments(argv);
  std::vector<char*> arguments = c_arguments(argv);
  // The opener goes to the system's reaper, not to this program.
  adopt_orphans(false);
  // A go-between starts it and ends at once: the opener is then nobody's
  // child here, and the go-between's status says whether it started.
  const pid_t go_between = fork();
  if (go_between < 0)
    throw RunError(message(Message::kCannotStart, {program}), system_error_text(errno));
  if (go_between == 0) {
    SpawnSetup spawn;
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null", O_RDWR, 0);
    pid_t opener;
    const int error = posix_spawn(&opener, program.c_str(), &spawn.actions, &spawn.attributes,
                                  arguments.data(), environ);
    _exit(error);
  }
  int status = 0;
  while (waitpid(go_between, &status, 0) < 0) {
    if (errno != EINTR)
      throw RunError(message(Message::kCannotStart, {program}), system_error_text(errno));
  }
  const int error = WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
  if (error != 0)
    throw RunError(message(Message::kCannotStart, {program}), system_error_text(error));
}
