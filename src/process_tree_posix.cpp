#include "process_tree_posix.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The parent of process `pid` as /proc tells it, or 0.
pid_t parent_of(const char* pid) {
  const std::string path = std::string("/proc/") + pid + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char stat[512];
  const ssize_t got = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0)
    return 0;
  stat[got] = '\0';
  // "pid (command) state ppid ...": the command may hold anything, even
  // ") ", so read on from the last ')'.
  const char* after_command = std::strrchr(stat, ')');
  if (after_command == nullptr)
    return 0;
  char state;
  int parent = 0;
  if (std::sscanf(after_command + 1, " %c %d", &state, &parent) != 2)
    return 0;
  return parent;
}

// Every process below this one, found through /proc; none without it.
std::vector<pid_t> descendants() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr)
    return {};
  std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, parent)
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
      continue;
    const pid_t parent = parent_of(entry->d_name);
    if (parent != 0)
      parents.emplace_back(static_cast<pid_t>(std::atoi(entry->d_name)), parent);
  }
  closedir(proc);
  std::vector<pid_t> found;
  std::set<pid_t> tree = {getpid()};
  // Each pass adds the children of what was found: a tree of depth d
  // takes d passes.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (tree.count(parent) != 0 && tree.insert(pid).second) {
        found.push_back(pid);
        grew = true;
      }
    }
  }
  return found;
}

void signal_all(const std::vector<pid_t>& pids, int signal_number) {
  for (const pid_t pid : pids) {
    kill(pid, signal_number);
    if (signal_number == SIGTERM)
      kill(pid, SIGCONT);  // a stopped process would not act on it
  }
}

// True once this program has no children left.
bool no_children_left() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

}  // namespace

void adopt_orphans(bool adopt) {
#ifdef __linux__
  prctl(PR_SET_CHILD_SUBREAPER, adopt ? 1 : 0);
#else
  (void)adopt;
#endif
}

bool reap_children(int keep, int* kept_status) {
  bool kept_ended = false;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, WNOHANG);
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0)
      return kept_ended;
    if (done == keep) {
      *kept_status = status;
      kept_ended = true;
    }
  }
}

void end_descendants(int grace_ms) {
  const Clock::time_point kill_at = Clock::now() + std::chrono::milliseconds(grace_ms);
  // Past this, whatever is left cannot be ended (a process stuck in the
  // kernel): it is left to the system rather than holding the program.
  const Clock::time_point give_up_at = kill_at + std::chrono::seconds(3);
  std::set<pid_t> asked;
  for (;;) {
    // No child's status is kept: the one engine that runs is being ended.
    reap_children(-1, nullptr);
    const std::vector<pid_t> left = descendants();
    if (left.empty() && no_children_left())
      return;
    const Clock::time_point now = Clock::now();
    if (now >= give_up_at)
      return;
    if (now >= kill_at) {
      signal_all(left, SIGKILL);
    } else {
      std::vector<pid_t> newly_found;
      for (const pid_t pid : left) {
        if (asked.insert(pid).second)
          newly_found.push_back(pid);
      }
      signal_all(newly_found, SIGTERM);
    }
    poll(nullptr, 0, 10);
  }
}
