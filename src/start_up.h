// What the program does for itself before the run, and after it.
#ifndef ORVANE_START_UP_H_
#define ORVANE_START_UP_H_

/// Called first thing in main. On Windows: DLLs from the system folder only
/// (the working folder holds downloads), standard handles no longer
/// inheritable, and the console handler installed. Nothing on POSIX.
void prepare_process();

/// True when a person double-clicked this program (Windows): its window
/// would close before its last messages could be read. Asked at the end.
bool double_clicked();

/// Says on standard error that Enter closes the window, and waits for it.
void wait_for_enter();

#ifdef _WIN32
/// What double_clicked() weighs.
struct ConsoleSeen {
  unsigned processes = 0;       // on this program's console
  bool visible_window = false;  // the console has a window, and it is shown
  bool standard_handles = false;  // input, output and error are all the console
  bool explorer_parent = false;   // started by Explorer, which still runs
};

/// Whether a person looks at the console, alone on it, as after a
/// double-click in Explorer.
bool a_person_looks(const ConsoleSeen& seen);
#endif

#endif  // ORVANE_START_UP_H_
