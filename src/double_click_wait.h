// A console window that orvane has to itself because a person double-clicked
// orvane.exe: it would close with orvane, before its last messages could be
// read.
#ifndef ORVANE_DOUBLE_CLICK_WAIT_H_
#define ORVANE_DOUBLE_CLICK_WAIT_H_

/// True when this program is the only process on its console, both its
/// standard input and output are that console, and its parent is Explorer
/// (explorer.exe), which is how a double-click starts it (Windows). Task
/// Scheduler, a service or a launcher with CREATE_NO_WINDOW leave it alone
/// on a console too, with nobody to press Enter. Asked at the end, when no
/// child shares the console any more. Always false on POSIX.
bool double_clicked();

/// Says on standard error that Enter closes the window, and waits for it
/// (or for the end of the console's input).
void wait_for_enter();

#endif  // ORVANE_DOUBLE_CLICK_WAIT_H_
