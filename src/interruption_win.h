// What the stop watch shares, on Windows, with the code that runs the
// engine: the job that holds it, for the console handler to end.
#ifndef ORVANE_INTERRUPTION_WIN_H_
#define ORVANE_INTERRUPTION_WIN_H_

#include <windows.h>

/// The job of the engine that runs now, or nullptr once it has ended. A
/// second stop event terminates it.
void set_engine_job(HANDLE job);

/// Counts an engine's exit with STATUS_CONTROL_C_EXIT as Ctrl+C: the event
/// reaches the engine and this program at once, and the engine may be gone
/// before this program's handler ran.
void note_engine_ended_by_ctrl_c();

#endif  // ORVANE_INTERRUPTION_WIN_H_
