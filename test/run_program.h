// Test helper: runs a program the way a user's shell would, and keeps what
// it wrote.
#ifndef ORVANE_TEST_RUN_PROGRAM_H_
#define ORVANE_TEST_RUN_PROGRAM_H_

#include <cstdint>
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
  /// Standard output is a pipe that is read as the program runs, not a file.
  bool through_pipe = false;
};

struct ProgramResult {
  int exit_status = -1;  // or -1 when it died by a signal
  int signal = 0;        // the signal that ended it, on POSIX
  std::string out;       // everything written to standard output
  std::string err;       // everything written to standard error
};

/// Runs the program to its end. Output goes through files, not pipes.
ProgramResult run_program(const ProgramRun& run);

/// A started program, for tests that act on it while it runs (POSIX).
class RunningProgram {
 public:
  /// Starts the program in a process group of its own, as a shell starts a job.
  explicit RunningProgram(const ProgramRun& run);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// The process id on POSIX (a process group id too).
  int pid() const { return static_cast<int>(process_); }
  /// Waits for its end.
  ProgramResult wait();

 private:
  intptr_t process_;     // a pid on POSIX, a process handle on Windows
  intptr_t out_pipe_ = -1;  // the read end, while standard output is a pipe
  bool piped_ = false;
  std::string out_path_;
  std::string err_path_;
  bool done_ = false;
};

#endif  // ORVANE_TEST_RUN_PROGRAM_H_
