// What stop handling shares, on Windows, with start-up and with the code
// that runs the engine: the console handler, the engine it waits for when
// the console closes, waits for a stop, and the ending of the engine's job.
#ifndef ORVANE_STOP_WIN_H_
#define ORVANE_STOP_WIN_H_

#include <windows.h>

#include <vector>

/// Installs the console handler, once, at start-up. Until a StopHandling
/// starts, it leaves every event to the default course: the program ends.
void install_console_handler();

/// The console handler: while a StopHandling lives, or once a stop has been
/// recorded, it records the event (Ctrl+C, Ctrl+Break, the console
/// closing) and returns TRUE; otherwise it returns FALSE. For tests, which
/// cannot make a console send every event, it can be called directly.
BOOL WINAPI handle_console_event(DWORD event);

/// Shows the console handler the engine's first process, started
/// suspended; nullptr when none runs. When the console closes the handler
/// waits for it to end. Once this returns with nullptr, the handler no
/// longer uses the handle.
void watch_engine(HANDLE process);

/// Lets the watched engine's first thread run, unless a stop has been
/// recorded: the engine would never hear of it, and is ended before it
/// ever ran. Returns false, with GetLastError() telling why, if the thread
/// could not be resumed.
bool let_engine_run(HANDLE thread);

/// Waits up to `milliseconds` (INFINITE: no deadline) until `process` ends
/// (nullptr: for the stop alone) or the `nth` stop (1 or 2) is recorded;
/// true if that stop has been.
bool wait_for_end_or_stop(HANDLE process, DWORD milliseconds, int nth = 1);

/// The ids of the processes in `job` now.
std::vector<DWORD> processes_in(HANDLE job);

/// Adds to `parents` the processes of `job` that have started others in
/// it, as seen now.
void note_parents(HANDLE job, std::vector<DWORD>* parents);

/// Ends the processes of `job` that have started none of its others, now
/// or when `parents` were noted: the download itself. Those that did are
/// left to end by themselves once their children have ended.
void end_leaves(HANDLE job, std::vector<DWORD>* parents, UINT status);

/// Ends process `id` if it is in `job`: an id that was given back since
/// the job's list was made names a stranger.
void end_if_in(HANDLE job, DWORD id, UINT status);

#endif  // ORVANE_STOP_WIN_H_
