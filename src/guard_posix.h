// The engine's process groups on POSIX: each engine process leads a group
// of its own, and one guard process per run holds every such group, so
// that nothing the engine started outlives this program, however it ends.
#ifndef ORVANE_GUARD_POSIX_H_
#define ORVANE_GUARD_POSIX_H_

#include <sys/types.h>

/// Makes this program, on Linux, the reaper of what its children's
/// processes leave (PR_SET_CHILD_SUBREAPER), so that the dead members of a
/// group are reaped here and the group is seen to be empty, whatever reaps
/// orphans on this system; `false` leaves them to the system again.
void adopt_orphans(bool adopt);

/// Reaps every child of this program that has ended, but `keep`: true once
/// that one has, its status in `*kept_status`. A child whose status was
/// taken here unasked counts as failed.
bool reap_children(pid_t keep, int* kept_status);

/// Hands process group `group` to the guard, started on first use: if
/// this program dies while the group is held, even by SIGKILL, the guard
/// kills all of it. Throws RunError if no guard can be started.
void hold_group(pid_t group);

/// Ends what is left in `group`, once its leader has been reaped: TERM
/// (with CONT, for a stopped process would not act on it), KILL after
/// `grace_ms`, then waits up to kGiveUpMs for the group to be empty. Then
/// the guard lets it go.
void end_group(pid_t group, int grace_ms);

/// Lets the guard go, once every group has been ended, and reaps it. Called
/// at this program's end, however it ends; what the guard still holds is
/// killed.
void end_guard();

#endif  // ORVANE_GUARD_POSIX_H_
