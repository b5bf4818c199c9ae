// Stops on Windows, as start-up and the engine's code share them: the
// console handler, waits for a stop, and the ending of the engine's job.
#ifndef ORVANE_STOP_WIN_H_
#define ORVANE_STOP_WIN_H_

#include <windows.h>

#include <vector>

/// Installs the console handler at start-up. Until a StopHandling starts,
/// every event takes its default course: the program ends.
void install_console_handler();

/// Records the event (Ctrl+C, Ctrl+Break, the console closing) and returns
/// TRUE while a StopHandling lives or once a stop came; else FALSE. Tests
/// call it directly for events a console under Wine cannot send.
BOOL WINAPI handle_console_event(DWORD event);

/// The engine's first process, started suspended, that the handler waits
/// for when the console closes; nullptr when none runs.
void watch_engine(HANDLE process);

/// Lets the watched engine run, unless a stop came first: it would never
/// hear of it, and is ended. False, with GetLastError(), if it cannot.
bool let_engine_run(HANDLE thread);

/// Waits up to `milliseconds` until `process` ends (nullptr: never) or the
/// `nth` stop (1 or 2) is recorded; true if that stop has been.
bool wait_for_end_or_stop(HANDLE process, DWORD milliseconds, int nth = 1);

/// Adds to `parents` the processes of `job` that have started others in it.
void note_parents(HANDLE job, std::vector<DWORD>* parents);

/// Ends the processes of `job` that started none of its others, now or
/// when `parents` were noted: the download. Then waits up to `clean_up_ms`
/// for those that did to end by themselves.
void end_leaves_first(HANDLE job, std::vector<DWORD>* parents, DWORD clean_up_ms, UINT status);

/// Ends process `id` if it is in `job`: an id given back since the job's
/// list was made names a stranger.
void end_if_in(HANDLE job, DWORD id, UINT status);

#endif  // ORVANE_STOP_WIN_H_
