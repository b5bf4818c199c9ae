// The engine's sessions on POSIX: each engine process leads a session of
// its own, which holds all it starts, whatever process groups they make;
// one guard process per run holds every such session, so that nothing the
// engine started outlives this program, however it ends.
#ifndef ORVANE_GUARD_POSIX_H_
#define ORVANE_GUARD_POSIX_H_

#include <sys/types.h>

#include <set>

#include "descriptor_posix.h"

/// Reaps every child of this program that has ended, but `keep` (-1 for
/// none): true once that one has, its status in `*kept_status`. A child
/// whose status was taken here unasked counts as failed.
bool reap_children(pid_t keep, int* kept_status);

/// Sends `signal_number` to each live process of session `session`, or,
/// with `suspended_only`, to each one that is suspended (SIGSTOP, SIGTSTP,
/// SIGTTIN, SIGTTOU); returns how many it reached. Where /proc cannot
/// tell, the session leader's group alone.
int signal_session(pid_t session, int signal_number, bool suspended_only = false);

/// Ends what is left in `session`, once its leader has been reaped: TERM
/// (with CONT, for a suspended process would not act on it), KILL after
/// `grace_ms`, then waits up to kGiveUpMs for it to be empty. False if
/// something outlived that (stuck in the kernel).
bool end_session(pid_t session, int grace_ms);

/// The guard process of a run: it kills every session it holds once this
/// program's end of their socket closes, at this program's end however it
/// comes, kill -9 included. `ps` shows it as "engine-guard", a name that
/// `pkill orvane` does not take for this program.
class Guard {
 public:
  /// Starts the guard, and makes this program the reaper of what its
  /// children leave (PR_SET_CHILD_SUBREAPER), so that a dead member of a
  /// session is reaped here at once. Throws RunError if it cannot.
  Guard();
  /// Lets the guard go and waits up to kGiveUpMs for it: what it still
  /// holds is killed.
  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  void hold(pid_t session);
  /// Once `session` is empty, so that its number may serve another.
  void release(pid_t session);
  /// A guard that has died is replaced by a new one, told all that the
  /// old one held; one that cannot start leaves the run unguarded.
  void keep_alive();

 private:
  void start();
  void tell(pid_t message);

  pid_t pid_ = -1;
  FileDescriptor socket_;  // this program's end
  std::set<pid_t> held_;
};

#endif  // ORVANE_GUARD_POSIX_H_
