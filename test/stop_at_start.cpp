// Loaded into orvane by the stop tests (LD_PRELOAD), never shipped: holds
// orvane at the start of its first engine, just before the posix_spawn
// that makes it, until the test has typed Ctrl+C on orvane's terminal.
// The process whose pid ORVANE_TEST_GATE_PID names writes a byte on the
// descriptor ORVANE_TEST_GATE_FD names, and goes on once a byte comes back
// (or after 10 s).
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool g_held = false;

void hold_once() {
  const char* pid = std::getenv("ORVANE_TEST_GATE_PID");
  const char* fd_text = std::getenv("ORVANE_TEST_GATE_FD");
  if (g_held || pid == nullptr || fd_text == nullptr || std::atoi(pid) != getpid())
    return;
  g_held = true;
  const int fd = std::atoi(fd_text);
  const char byte = 0;
  if (write(fd, &byte, 1) != 1)
    return;
  pollfd ready = {fd, POLLIN, 0};
  while (poll(&ready, 1, 10000) < 0) {
  }
  char answer;
  (void)!read(fd, &answer, 1);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[],
                           char* const envp[]) {
  hold_once();
  return next<decltype(&posix_spawn)>("posix_spawn")(pid, path, actions, attributes, argv, envp);
}
