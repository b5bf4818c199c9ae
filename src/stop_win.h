// What stop handling shares, on Windows, with start-up and with the code
// that runs the engine: the console handler, the engine it ends or waits
// for, and a wait for a stop that is on its way.
#ifndef ORVANE_STOP_WIN_H_
#define ORVANE_STOP_WIN_H_

#include <windows.h>

/// Installs the console handler, once, at start-up. Until a StopHandling
/// starts, it leaves every event to the default course: the program ends.
void install_console_handler();

/// The console handler: while a StopHandling lives, or once a stop has been
/// recorded, it records the event (Ctrl+C, Ctrl+Break, the console
/// closing) and returns TRUE; otherwise it returns FALSE. For tests, which
/// cannot make a console send every event, it can be called directly.
BOOL WINAPI handle_console_event(DWORD event);

/// Shows the console handler the engine that now runs: its job and its
/// process, started suspended; with
/// nullptrs, that none runs. The handler ends the engine on a second stop,
/// and on the first while the engine has not been let run (it would miss
/// the event); when the console closes it waits for the engine to end.
/// Once this returns with nullptrs, the handler no longer uses the handles.
void watch_engine(HANDLE job, HANDLE process);

/// Lets the watched engine's first thread run, unless a stop has been
/// recorded: then the engine is ended before it ever ran. Returns false,
/// with GetLastError() telling why, if the thread could not be resumed.
bool let_engine_run(HANDLE thread);

/// Waits up to `milliseconds` for a stop to be recorded; true if one has.
bool wait_for_stop(DWORD milliseconds);

/// Waits, up to `milliseconds` (INFINITE: no deadline), until `process`
/// ends or a stop is recorded; true if a stop has been recorded.
bool wait_for_end_or_stop(HANDLE process, DWORD milliseconds = INFINITE);

#endif  // ORVANE_STOP_WIN_H_
