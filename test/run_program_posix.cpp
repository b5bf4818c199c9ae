#include "run_program.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include "file_system.h"

namespace {

std::string output_path(const char* which) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvane-" + which + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  close(fd);
  return pattern;
}

// The child's side, between fork and exec: only async-signal-safe calls
// matter in a single-threaded test, so plain calls are fine here.
[[noreturn]] void exec_child(const ProgramRun& run, const std::string& in_path,
                             const std::string& out_path, const std::string& err_path,
                             int out_pipe) {
  setpgid(0, 0);
  const int in = open(in_path.c_str(), O_RDONLY);
  const int out = out_pipe >= 0 ? out_pipe : open(out_path.c_str(), O_WRONLY | O_TRUNC);
  const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (chdir(run.working_folder.c_str()) != 0)
    _exit(126);
  for (const auto& [name, value] : run.environment) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // A test must not inherit an ignored or blocked signal from the runner.
  signal(SIGINT, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv;
  for (const std::string& arg : run.argv)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

RunningProgram::RunningProgram(const ProgramRun& run)
    : out_path_(output_path("out")), err_path_(output_path("err")) {
#ifdef __linux__
  prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
  const std::string in_path = output_path("in");
  write_file(in_path, run.input, false);
  int pipe_ends[2] = {-1, -1};
  if (run.through_pipe && pipe(pipe_ends) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0) {
    if (pipe_ends[0] >= 0)
      close(pipe_ends[0]);
    exec_child(run, in_path, out_path_, err_path_, pipe_ends[1]);
  }
  process_ = child;
  setpgid(child, child);  // also from here, so that the group exists at once
  if (pipe_ends[1] >= 0)
    close(pipe_ends[1]);
  out_pipe_ = pipe_ends[0];
  piped_ = run.through_pipe;
  unlink(in_path.c_str());
}

RunningProgram::~RunningProgram() {
  if (out_pipe_ >= 0)
    close(static_cast<int>(out_pipe_));
  if (!done_) {
    kill(-pid(), SIGKILL);
    waitpid(pid(), nullptr, 0);
  }
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

ProgramResult RunningProgram::wait() {
  std::string piped;
  if (out_pipe_ >= 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(static_cast<int>(out_pipe_), buffer, sizeof buffer)) != 0) {
      if (got > 0)
        piped.append(buffer, static_cast<size_t>(got));
      else if (errno != EINTR)
        break;
    }
    close(static_cast<int>(out_pipe_));
    out_pipe_ = -1;
  }
  int status = 0;
  while (waitpid(pid(), &status, 0) < 0 && errno == EINTR) {
  }
  done_ = true;
#ifdef __linux__
  // What the program left running in its group (the desktop opener) comes
  // to this process once the program is gone: wait for that too, so that a
  // test sees all it did.
  while (waitpid(-pid(), nullptr, 0) > 0 || errno == EINTR) {
  }
#endif
  ProgramResult result;
  if (WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  result.out = piped_ ? piped : read_file(out_path_);
  result.err = read_file(err_path_);
  return result;
}

ProgramResult run_program(const ProgramRun& run) { return RunningProgram(run).wait(); }
