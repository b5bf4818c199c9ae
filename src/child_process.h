// Child processes: the download engine (or its helper), waited for, and
// the desktop shell's opener, started on its own.
#ifndef ORVANE_CHILD_PROCESS_H_
#define ORVANE_CHILD_PROCESS_H_

#include <optional>
#include <string>
#include <vector>

#include "error.h"

/// The program `name` (".exe" added on Windows) in the first folder of the
/// search path that holds it. Only a fully qualified folder counts: an
/// empty or relative entry would name whatever folder this program works
/// in, and the download folder holds downloaded files. Windows allows the
/// entry in quotes.
std::optional<std::string> find_on_path(const std::string& name);

/// The environment every child of this program gets, as "NAME=value"
/// entries in UTF-8: `own` (this program's), but PATH, PYTHONPATH and the
/// other lists of folders keep only their fully qualified entries, and a
/// variable that names one folder (HOME, PYTHONUSERBASE, XDG_CONFIG_HOME
/// and the like) is dropped unless it is fully qualified, so that neither
/// a program, a Python module, a plugin nor a configuration is ever found
/// in the working folder (the download folder) or any folder named
/// relative to it; PYTHONINSPECT, which would leave a Python engine
/// waiting at its prompt, is dropped; and on Windows
/// NoDefaultCurrentDirectoryInExePath=1 keeps CreateProcess's own look-ups
/// out of the working folder too.
std::vector<std::string> child_environment(const std::vector<std::string>& own);

/// This program's own environment, as "NAME=value" entries in UTF-8.
std::vector<std::string> own_environment();

/// The program `name` (".exe" added on Windows) beside this program's own
/// executable, if the system tells where that is and it is there.
std::optional<std::string> find_beside_this_program(const std::string& name);

/// The arguments cannot reach the child unchanged: they are longer than
/// the system passes to a program.
struct ArgumentsRefused : RunError {
  using RunError::RunError;
};

/// True if `argv` is within what the system passes to a program: on Linux
/// each argument under 128 KiB, on Windows the whole command line under
/// 32,767 UTF-16 units.
bool within_system_limits(const std::vector<std::string>& argv);

/// How long a child that heard a stop gets to end by itself before it, and
/// all it started, is killed.
inline constexpr int kGraceMs = 2000;
/// Past a kill, how long a process that does not end is waited for: one
/// stuck in the kernel is then left to the system.
inline constexpr int kGiveUpMs = 3000;

enum class ChildExit {
  kSuccess,      // exited with status 0
  kFailure,      // any other status, or ended by something else than the user
  kStopped,      // the user asked to stop (see stop.h)
};

/// What a child gets besides its arguments.
struct ChildSetup {
  /// Its standard output goes to a pipe, whose content captured_output()
  /// gives once it has ended (what does not fit in it is not waited for);
  /// its standard input and error go to the null device.
  bool capture_output = false;
  /// POSIX: a descriptor that reaches it as its descriptor 3, if not -1.
  int pass_fd = -1;
  /// POSIX: its working folder, if not this program's.
  std::string working_folder;
};

/// A running child process, with child_environment(), that shares the
/// console (standard input, output and error) and, unless told otherwise,
/// the working directory. Destroying it while it runs kills it, so that no
/// child outlives the program. On POSIX it leads a session of its own,
/// held by the run's guard (see guard_posix.h), and once it has ended,
/// however, what is left in that session is ended too.
class ChildProcess {
 public:
  /// Starts `argv[0]`, a full path, with `argv` as it is: no shell reads
  /// it. The caller has checked `argv` (Engine::refusal): only what the
  /// system itself refuses throws ArgumentsRefused. Throws RunError if the
  /// program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Waits for the child to end. A stop requested meanwhile, or before the
  /// child started, reaches the child and what it started (POSIX: its
  /// session) and is waited out: the end is then kStopped, whatever its
  /// status. A second request, or kGraceMs without an end, kills them all.
  ChildExit wait();

  /// The same, but a child that has not ended after `deadline_ms` is killed
  /// and gives kFailure.
  ChildExit wait(int deadline_ms);

  /// What a child started with capture_output wrote, once it has ended.
  std::string captured_output();

#ifndef _WIN32
  enum class Event { kReadable, kEnded, kStopped, kTimedOut };
  /// What a stop does to the child: kGrace gives it kGraceMs to end by
  /// itself; kEndAtOnce kills it and all it started at once (a child that
  /// is not doing anything for the user).
  enum class OnStop { kGrace, kEndAtOnce };
  /// Waits like wait() until `fd` has something to read (kReadable), the
  /// child ends by itself (kEnded), a stop has been waited out
  /// (kStopped), or `deadline_ms` has passed, if not -1 (kTimedOut).
  /// Meanwhile a process of the child's that is suspended (it sent itself
  /// SIGSTOP, say) is continued within kGraceMs, and a guard that died is
  /// replaced.
  Event wait_for_input(int fd, OnStop on_stop, int deadline_ms = -1);

  /// Gives a running child `grace_ms` to end by itself, then kills it and
  /// all it started, and reaps it.
  void end(int grace_ms);
#endif

  struct Handle;  // the platform's own

 private:
  Handle* handle_;
};

#endif  // ORVANE_CHILD_PROCESS_H_
