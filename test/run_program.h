// Test helper: runs a program the way a user's shell would, and keeps what
// it wrote. Every wait here has a deadline: a program that hangs fails its
// test within seconds instead of holding the suite.
#ifndef ORVANE_TEST_RUN_PROGRAM_H_
#define ORVANE_TEST_RUN_PROGRAM_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string working_folder;
  /// Environment changes: a value sets the variable, none removes it.
  std::map<std::string, std::optional<std::string>> environment;
  /// Bytes written to the program's standard input (then it is closed).
  std::string input;

  enum class Output {
    kFile,    // a fresh file, read once the program has ended
    kPipe,    // a pipe, read as the program runs
    kClosed,  // no descriptor 1 at all (POSIX)
    kPipeWithoutReader,  // a pipe whose read end is closed from the start (POSIX)
    // On POSIX a pseudo-terminal in raw mode, read as the program runs; on
    // Windows the console this test runs on, not read back.
    kTerminal,
  };
  Output output = Output::kFile;
  /// With kFile: this existing file instead (such as /dev/full), not read
  /// back (POSIX).
  std::string output_path;
  /// With kPipe: the program's end is non-blocking (POSIX).
  bool nonblocking_output = false;
  /// The program starts with SIGPIPE ignored (POSIX).
  bool ignore_sigpipe = false;
  /// The program starts without a console, as from Task Scheduler or a
  /// window (Windows).
  bool without_console = false;
  /// The program starts in a process group of its own, which leaves Ctrl+C
  /// ignored in it, as "start /b" does (Windows).
  bool new_process_group = false;
  /// If not 0, the most address space the program may have (POSIX).
  size_t address_space_limit = 0;
};

struct ProgramResult {
  int exit_status = -1;  // or -1 when it died by a signal
  int signal = 0;        // the signal that ended it, on POSIX
  std::string out;       // everything written to standard output
  std::string err;       // everything written to standard error
  /// Processes that the program left behind, still running once the
  /// program had ended and its output was read: on Linux those that came
  /// to this test process, on Windows those in the job the program was
  /// started in (which wait() then ends).
  std::vector<int> left_running;
};

/// How long wait() gives a program by default: a guard against a hang, not
/// a measure, so wide enough for a batch of real engine runs on a machine
/// that other work keeps busy (60 s was seen to run out there).
inline constexpr double kProgramDeadlineSeconds = 180;

/// A started program, for tests that act on it while it runs.
class RunningProgram {
 public:
  /// Starts the program in a process group of its own, as a shell starts a
  /// job (POSIX), or in a job object that ends whatever it leaves behind
  /// once it is waited for or destroyed (Windows).
  explicit RunningProgram(const ProgramRun& run);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// The process id (on POSIX a process group id too).
  int pid() const;
  /// The read end of standard output while it is a pipe (or a terminal)
  /// that wait() has not read yet, else -1 (POSIX).
  int output_pipe() const { return static_cast<int>(out_pipe_); }
  /// Closes the read end of the output pipe, as a reader that went away.
  void close_output_pipe();
  /// What it has written so far to standard output, a file (Windows).
  std::string output_so_far() const;

  /// Waits for its end and reads what it wrote. Throws std::runtime_error,
  /// after killing it, if it has not ended within `deadline_seconds`.
  /// Processes it left behind that came to this test process are given
  /// `leftover_patience_seconds` to end, then killed (Linux); on Windows
  /// those left in its job are killed at once.
  ProgramResult wait(double deadline_seconds = kProgramDeadlineSeconds,
                     double leftover_patience_seconds = 10);

 private:
  intptr_t process_;        // a pid on POSIX, a process handle on Windows
  intptr_t job_ = 0;        // the job that holds it and all it starts (Windows)
  intptr_t out_pipe_ = -1;  // the read end, while standard output is a pipe
  bool piped_ = false;
  bool output_read_back_ = true;
  std::string out_path_;
  std::string err_path_;
  bool done_ = false;
};

/// Runs the program to its end (see RunningProgram::wait).
ProgramResult run_program(const ProgramRun& run);

#ifndef _WIN32
/// In a forked child: enters the run's working folder, sets its
/// environment, resets the signals a program must not inherit, and execs
/// it (exit status 126 or 127 if that fails).
[[noreturn]] void become_program(const ProgramRun& run);
#endif

/// Checks `ready` every 10 ms until it holds (true) or `seconds` have gone
/// by (false).
bool wait_until(const std::function<bool()>& ready, double seconds = 20);

/// Reads `fd` into `*out` until `enough(*out)` holds, or without `enough`
/// until the end of the stream, and returns true; returns false if the
/// stream ends first or `seconds` go by. Each read waits in poll() for the
/// time left. With `pause_ms`, it pauses that long after each read (of 16
/// KiB at most), as a slow reader does (POSIX).
bool read_until(int fd, std::string* out, const std::function<bool(const std::string&)>& enough,
                double seconds = 20, int pause_ms = 0);

/// The processes this test process has as children now, but for the
/// programs it started itself (Linux; empty elsewhere).
std::vector<int> adopted_processes();

#endif  // ORVANE_TEST_RUN_PROGRAM_H_
