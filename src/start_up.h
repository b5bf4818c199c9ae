// What the program sets up for itself before anything else runs.
#ifndef ORVANE_START_UP_H_
#define ORVANE_START_UP_H_

/// Called first thing in main. On Windows, DLLs are loaded from the system
/// folder only (the working folder becomes the download folder, which holds
/// downloaded files), the standard handles are no longer inheritable (only
/// the engine gets copies), and the console handler is installed, with
/// Ctrl+C heard even where the caller turned it off: it takes the default
/// course until a StopHandling starts. Nothing on POSIX.
void prepare_process();

#endif  // ORVANE_START_UP_H_
