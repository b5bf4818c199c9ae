/*
 * Starts a program with fork and exec, its standard streams redirected to temporary files, a pipe
 * or a pseudo-terminal, and collects its end and its output. The constructor prepares the
 * descriptors and forks; the child goes through exec_child and become_program and never comes
 * back, while the parent keeps the read end. wait() drains that end before it reaps the program,
 * then reads the files and deals with orphans. A process-wide set of started pids tells those
 * orphans from programs that other RunningProgram objects still own.
 */
#include "run_program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include "file_system.h"
#include "temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The programs started here that have not been waited for yet.
std::set<pid_t>& started_programs() {
  // A pid enters after the fork and leaves when it is reaped, so that adopted_processes() does not
  // take a live program for an orphan.
  static std::set<pid_t> pids;
  return pids;
}

Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(seconds));
}

// Clamped at 0, because poll() takes a negative timeout as no timeout at all.
int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

std::string temp_file(const char* which) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvane-" + which + "-XXXXXX";
  // mkstemp fills in the XXXXXX in place and creates the file, so the name stays taken after the
  // close.
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  close(fd);
  return pattern;
}

// The child's side, between fork and exec.
[[noreturn]] void exec_child(const ProgramRun& run, const std::string& in_path,
                             const std::string& out_path, const std::string& err_path,
                             int out_pipe) {
  // A group of its own lets kill(-pid) reach the program and its children in the group without
  // hitting the test process.
  setpgid(0, 0);
  const int in = open(in_path.c_str(), O_RDONLY);
  const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
  dup2(in, 0);
  dup2(err, 2);
  switch (run.output) {
    case ProgramRun::Output::kFile:
      dup2(open(out_path.c_str(), O_WRONLY | O_TRUNC), 1);
      break;
    case ProgramRun::Output::kPipe:
    case ProgramRun::Output::kPipeWithoutReader:
    case ProgramRun::Output::kTerminal:
      // The copy on descriptor 1 has no close-on-exec flag, so it survives the exec while the
      // original closes.
      dup2(out_pipe, 1);
      if (run.nonblocking_output)
        fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
      break;
    case ProgramRun::Output::kClosed:
      close(1);
      break;
  }
  become_program(run);
}

// A zombie still answers signal 0, so waitpid must tell it from a live child: 0 means not ended.
// This also reaps a child that has ended.
bool running(pid_t pid) { return kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

}  // namespace

void become_program(const ProgramRun& run) {
  if (chdir(run.working_folder.c_str()) != 0)
    _exit(126);
  for (const auto& [name, value] : run.environment) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  // A program must not inherit an ignored or blocked signal from the runner.
  signal(SIGINT, SIG_DFL);
  // An ignored signal stays ignored across execv, which is how the program comes to start with it.
  signal(SIGPIPE, run.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (run.address_space_limit != 0) {
    // Soft and hard limit alike, so that an unprivileged program cannot raise it again.
    const rlimit limit = {run.address_space_limit, run.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  std::vector<char*> argv;
  for (const std::string& arg : run.argv)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Not exit(), which would run the test process's exit handlers and flush its copied stdio
  // buffers from the child.
  _exit(127);
}

bool read_until(int fd, std::string* out, const std::function<bool(const std::string&)>& enough,
                double seconds, int pause_ms) {
  const Clock::time_point deadline = after(seconds);
  // An empty function tests false, so without `enough` the loop is left only from inside.
  while (!(enough && enough(*out))) {
    // Needed besides the timeout of poll(): a stream that keeps having data never lets it run out.
    if (Clock::now() >= deadline)
      return false;
    pollfd ready = {fd, POLLIN, 0};
    const int events = poll(&ready, 1, milliseconds_until(deadline));
    if (events == 0 || (events < 0 && errno != EINTR))
      return false;
    if (events < 0)
      continue;
    char buffer[16 * 1024];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)  // the end; a terminal's end is EIO
      return !enough;
    out->append(buffer, static_cast<size_t>(got));
    if (pause_ms > 0)
      usleep(static_cast<useconds_t>(pause_ms) * 1000);
  }
  return true;
}

std::vector<int> adopted_processes() {
  std::vector<int> pids;
#ifdef __linux__
  // If this cannot be read, the text is empty and no pid is reported.
  std::istringstream children(
      read_or_empty("/proc/self/task/" + std::to_string(getpid()) + "/children"));
  int pid;
  while (children >> pid) {
    if (started_programs().count(pid) == 0)
      pids.push_back(pid);
  }
#endif
  return pids;
}

RunningProgram::RunningProgram(const ProgramRun& run)
    : out_path_(temp_file("out")), err_path_(temp_file("err")) {
#ifdef __linux__
  // What the program leaves behind comes to this process, to be seen and
  // ended here rather than by the system's reaper.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
  const std::string in_path = temp_file("in");
  write_file(in_path, run.input, false);
  int pipe_ends[2] = {-1, -1};  // read end (or terminal master), write end
  if (run.output == ProgramRun::Output::kPipe ||
      run.output == ProgramRun::Output::kPipeWithoutReader) {
    // O_CLOEXEC keeps both ends out of programs started later; a stray copy of the write end would
    // hide the end of the stream from the reader.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
  }
  // With no reader left before the fork, a write by the program raises SIGPIPE, or fails with
  // EPIPE if that is ignored.
  if (run.output == ProgramRun::Output::kPipeWithoutReader) {
    close(pipe_ends[0]);
    pipe_ends[0] = -1;
  }
  if (run.output == ProgramRun::Output::kTerminal) {
    pipe_ends[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pipe_ends[0] < 0 || grantpt(pipe_ends[0]) != 0 || unlockpt(pipe_ends[0]) != 0)
      throw std::runtime_error("no pseudo-terminal");
    pipe_ends[1] = open(ptsname(pipe_ends[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw;
    tcgetattr(pipe_ends[1], &raw);
    cfmakeraw(&raw);  // the bytes as written: no CR added before LF
    tcsetattr(pipe_ends[1], TCSANOW, &raw);
  }
  const std::string out_path = run.output_path.empty() ? out_path_ : run.output_path;
  const pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0)
    exec_child(run, in_path, out_path, err_path_, pipe_ends[1]);
  process_ = child;
  started_programs().insert(child);
  setpgid(child, child);  // also from here, so that the group exists at once
  // While the parent held this copy, reading the other end would never come to the end of the
  // stream.
  if (pipe_ends[1] >= 0)
    close(pipe_ends[1]);
  out_pipe_ = pipe_ends[0];
  // False for kPipeWithoutReader, whose read end is already -1; wait() then leaves `out` empty.
  piped_ = pipe_ends[0] >= 0;
  output_read_back_ = run.output_path.empty() && run.output == ProgramRun::Output::kFile;
  unlink(in_path.c_str());
}

RunningProgram::~RunningProgram() {
  close_output_pipe();
  // Once wait() has reaped the program, its pid may belong to another process and must not be
  // signalled.
  if (!done_) {
    kill(-pid(), SIGKILL);
    waitpid(pid(), nullptr, 0);
    started_programs().erase(pid());
  }
  unlink(out_path_.c_str());
  unlink(err_path_.c_str());
}

int RunningProgram::pid() const { return static_cast<int>(process_); }

void RunningProgram::close_output_pipe() {
  if (out_pipe_ >= 0)
    close(static_cast<int>(out_pipe_));
  out_pipe_ = -1;
}

ProgramResult RunningProgram::wait(double deadline_seconds, double leftover_patience_seconds) {
  const Clock::time_point deadline = after(deadline_seconds);
  const auto fail = [&](const std::string& what) {
    kill(-pid(), SIGKILL);
    waitpid(pid(), nullptr, 0);
    started_programs().erase(pid());
    // Set before the throw, so that the destructor does not kill and wait a second time.
    done_ = true;
    for (const int leftover : adopted_processes()) {
      kill(leftover, SIGKILL);
      waitpid(leftover, nullptr, 0);
    }
    throw std::runtime_error(what + " within " + std::to_string(deadline_seconds) + " s");
  };

  std::string piped;
  // Drained before waiting for the exit: a program that writes more than the pipe holds would
  // block and never end. The stream ends only when every holder of the write end has closed it,
  // processes left behind included.
  if (out_pipe_ >= 0) {
    if (!read_until(static_cast<int>(out_pipe_), &piped, nullptr,
                    milliseconds_until(deadline) / 1000.0))
      fail("its standard output did not reach its end");
    close_output_pipe();
  }
  int status = 0;
  for (;;) {
    // waitpid takes no timeout, so it is polled every 5 ms against the deadline.
    const pid_t done = waitpid(pid(), &status, WNOHANG);
    if (done == pid())
      break;
    if (done < 0 && errno != EINTR)
      throw std::runtime_error("waitpid failed");
    if (Clock::now() >= deadline)
      fail("the program did not end");
    usleep(5 * 1000);
  }
  done_ = true;
  started_programs().erase(pid());

  ProgramResult result;
  if (WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  if (piped_)
    result.out = piped;
  else if (output_read_back_)
    result.out = read_file(out_path_);
  result.err = read_file(err_path_);

  // What it left behind (the desktop opener, say) gets a little time to
  // finish, so that a test sees all it did; then it is ended.
  for (const int leftover : adopted_processes()) {
    if (running(leftover))
      result.left_running.push_back(leftover);
  }
  const Clock::time_point patience = after(leftover_patience_seconds);
  // Listed afresh, since running() has reaped those that had already ended. One patience deadline
  // covers all of them together, not each in turn.
  for (const int leftover : adopted_processes()) {
    while (waitpid(leftover, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= patience) {
        kill(leftover, SIGKILL);
        waitpid(leftover, nullptr, 0);
        break;
      }
      usleep(5 * 1000);
    }
  }
  return result;
}
