// What the program does for itself before the run, and after it.
#ifndef ORVANE_START_UP_H_
#define ORVANE_START_UP_H_

/// Called first thing in main. On Windows, DLLs are loaded from the system
/// folder only (the working folder becomes the download folder, which holds
/// downloaded files), the standard handles are no longer inheritable (only
/// the engine gets copies), and the console handler is installed, with
/// Ctrl+C heard even where the caller turned it off: it takes the default
/// course until a StopHandling starts. Nothing on POSIX.
void prepare_process();

/// True when a person double-clicked this program (Windows): a console
/// window would close with it, before its last messages could be read.
/// Asked at the end, when no child shares the console any more. Always
/// false on POSIX, where a terminal outlives the programs it runs.
bool double_clicked();

/// Says on standard error that Enter closes the window, and waits for it
/// (or for the end of the console's input).
void wait_for_enter();

#ifdef _WIN32
/// What double_clicked() weighs.
struct ConsoleSeen {
  unsigned processes = 0;       // on this program's console
  bool visible_window = false;  // the console has a window, and it is shown
  bool standard_handles = false;  // input, output and error are all the console
  bool explorer_parent = false;   // started by Explorer, which still runs
};

/// Whether a person looks at the console, alone on it: what a double-click
/// in Explorer gives. Task Scheduler, a service, a launcher that used
/// CREATE_NO_WINDOW, a shell's window, each lacks one of these.
bool a_person_looks(const ConsoleSeen& seen);
#endif

#endif  // ORVANE_START_UP_H_
