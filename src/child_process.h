// Child processes: the download engine, waited for, and the desktop shell's
// opener, left to run.
#ifndef ORVANE_CHILD_PROCESS_H_
#define ORVANE_CHILD_PROCESS_H_

#include <optional>
#include <string>
#include <vector>

#include "error.h"

/// Full path of the program `name` (".exe" added on Windows): the one
/// beside this program's executable if there is one, else the first on
/// PATH. None if neither is there.
std::optional<std::string> find_program(const std::string& name);

/// The arguments cannot reach the child unchanged: one holds a NUL, or
/// they are longer than the system passes to a program.
struct ArgumentsRefused : RunError {
  using RunError::RunError;
};

enum class ChildExit {
  kSuccess,      // exited with status 0
  kFailure,      // any other status, or ended by something else than the user
  kInterrupted,  // the user interrupted it (Ctrl+C, or a termination request)
};

/// A running child process that shares the console (standard input, output
/// and error) and the working directory. Destroying it before it has been
/// waited for kills it, so that no child outlives the program.
class ChildProcess {
 public:
  /// Starts `argv[0]`, a full path, with `argv` as it is: no shell reads
  /// it. Throws ArgumentsRefused if `argv` cannot be passed whole, and
  /// RunError if the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Waits for the child to end. A user's interruption that comes meanwhile
  /// is recorded, reaches the child, and is waited out: the child's end is
  /// then kInterrupted, whatever its status. A second one kills the child.
  ChildExit wait();

  struct Handle;  // the platform's own

 private:
  Handle* handle_;
};

#ifndef _WIN32
/// Starts `argv` (argv[0] looked up on PATH) without waiting for it.
/// Throws RunError if it cannot be started.
void start_detached(const std::vector<std::string>& argv);
#endif

/// How the last kInterrupted came: a description for the report, and the
/// exit status that tells it to whoever started this program.
std::string interruption_description();
int interruption_exit_status();

#endif  // ORVANE_CHILD_PROCESS_H_
