#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "descriptor_posix.h"
#include "interruption_posix.h"
#include "process_tree_posix.h"

extern char** environ;

namespace {

// How long what the engine started gets to end by itself after a stop.
constexpr int kGraceMs = 2000;

// What is left of a wait of `ms` milliseconds (-1: none), as poll takes it.
class Deadline {
 public:
  explicit Deadline(int ms)
      : unlimited_(ms < 0),
        end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms)) {}
  int left_ms() const {
    if (unlimited_)
      return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
  }

 private:
  bool unlimited_;
  std::chrono::steady_clock::time_point end_;
};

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

// child_environment() as execve takes it, alive as long as it is.
struct ChildEnvironment {
  ChildEnvironment() : entries(child_environment(own_environment())), pointers(c_arguments(entries)) {}
  std::vector<std::string> entries;
  std::vector<char*> pointers;
};

}  // namespace

std::vector<std::string> own_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    entries.push_back(*entry);
  return entries;
}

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
  FileDescriptor output;  // the read end of its standard output, if captured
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
    FileDescriptor output_end;
    if (setup.capture_output) {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0)
        throw RunError("cannot start " + argv[0], std::strerror(errno));
      handle_->output.reset(ends[0]);
      output_end.reset(ends[1]);
      // What it writes is read only once it has ended, and never waited for.
      fcntl(ends[0], F_SETFL, O_NONBLOCK);
      posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_adddup2(&spawn.actions, output_end.get(), STDOUT_FILENO);
      posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> arguments = c_arguments(argv);
    ChildEnvironment environment;
    const int error = posix_spawn(&handle_->pid, argv[0].c_str(), &spawn.actions,
                                  &spawn.attributes, arguments.data(),
                                  environment.pointers.data());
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
    // It may have been reaped with the rest of the tree already.
    while (waitpid(handle_->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  delete handle_;
}

int ChildProcess::pid() const { return handle_->pid; }

ChildProcess::Event ChildProcess::wait_for_input(int fd, int deadline_ms) {
  WaitingForChild waiting;
  const Deadline deadline(deadline_ms);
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
    // A stop is waited out whatever the deadline: the stop's own grace rules.
    const int timeout = stop.signal == 0 ? deadline.left_ms() : -1;
    if (timeout == 0)
      return Event::kTimedOut;
    if (poll(ready, count, timeout) < 0 && errno != EINTR)
      throw RunError("cannot wait for " + std::to_string(handle_->pid), std::strerror(errno));
    clear_wakeups();
    if (count == 2 && ready[1].revents != 0 && recorded_stop().signal == 0)
      return Event::kReadable;
  }
}

ChildExit ChildProcess::wait() { return wait(-1); }

ChildExit ChildProcess::wait(int deadline_ms) {
  switch (wait_for_input(-1, deadline_ms)) {
    case Event::kInterrupted:
      return ChildExit::kInterrupted;
    case Event::kTimedOut:
      end(0);
      return ChildExit::kFailure;
    default:
      break;
  }
  const int status = handle_->status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildExit::kSuccess
                                                        : ChildExit::kFailure;
}

std::string ChildProcess::captured_output() {
  std::string output;
  char buffer[4096];
  ssize_t got;
  while (handle_->output.get() >= 0 &&
         ((got = read(handle_->output.get(), buffer, sizeof buffer)) > 0 ||
          (got < 0 && errno == EINTR))) {
    if (got > 0)
      output.append(buffer, static_cast<size_t>(got));
  }
  return output;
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
  ChildEnvironment environment;
  // The opener goes to the system's reaper, not to this program.
  adopt_orphans(false);
  // A go-between starts it and ends at once: the opener is then nobody's
  // child here, and the go-between's status says whether it started.
  const pid_t go_between = fork();
  if (go_between < 0)
    throw RunError("cannot start " + program, std::strerror(errno));
  if (go_between == 0) {
    SpawnSetup spawn;
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null", O_RDWR, 0);
    pid_t opener;
    const int error = posix_spawn(&opener, program.c_str(), &spawn.actions, &spawn.attributes,
                                  arguments.data(), environment.pointers.data());
    _exit(error);
  }
  int status = 0;
  while (waitpid(go_between, &status, 0) < 0) {
    if (errno != EINTR)
      throw RunError("cannot start " + program, std::strerror(errno));
  }
  const int error = WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
  if (error != 0)
    throw RunError("cannot start " + program, std::strerror(error));
}
