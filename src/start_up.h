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
/// What double_clicked() decides from: whether a person looks at the
/// console, alone on it (`processes` on it), as after a double-click in
/// Explorer: its window shown, input, output and error all on it, and
/// Explorer, still running, as the parent.
bool a_person_looks(unsigned processes, bool window_shown, bool standard_handles,
                    bool explorer_parent);
#endif

#endif  // ORVANE_START_UP_H_
