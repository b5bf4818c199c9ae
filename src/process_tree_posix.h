// The processes descended from this one, on POSIX: adopted when the engine
// leaves them behind, and ended with it when the user stops the run.
#ifndef ORVANE_PROCESS_TREE_POSIX_H_
#define ORVANE_PROCESS_TREE_POSIX_H_

/// Makes this program the reaper of the orphans of its descendants
/// (Linux: PR_SET_CHILD_SUBREAPER), so that what the engine starts cannot
/// slip away from it; `false` gives them back to the system's reaper.
/// Elsewhere it does nothing.
void adopt_orphans(bool adopt);

/// Reaps the children that have ended (adopted orphans among them) without
/// waiting, except `keep`: that one's status is stored in `*kept_status`,
/// and true is returned, once it has ended. Every other child's status is
/// dropped: this relies on one engine at a time being the only child whose
/// status matters (the folder opener is started detached).
bool reap_children(int keep, int* kept_status);

/// Ends every process descended from this one: each is asked to end
/// (SIGTERM, with SIGCONT in case it is stopped), killed if it is still
/// there after `grace_ms`, and reaped. Finding the descendants of the
/// descendants needs Linux's /proc; without it only the children that end
/// within the grace are reaped.
void end_descendants(int grace_ms);

#endif  // ORVANE_PROCESS_TREE_POSIX_H_
