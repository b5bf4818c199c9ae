// A console window that orvane has to itself, as a double-click on
// orvane.exe opens: it would close with orvane, before its last messages
// could be read.
#ifndef ORVANE_DOUBLE_CLICK_WAIT_H_
#define ORVANE_DOUBLE_CLICK_WAIT_H_

/// True when this program is the only process on its console and both its
/// standard input and output are that console (Windows). Asked at the
/// start, before any child shares the console. Always false on POSIX.
bool alone_on_console();

/// Says on standard error that Enter closes the window, and waits for it
/// (or for the end of the console's input).
void wait_for_enter();

#endif  // ORVANE_DOUBLE_CLICK_WAIT_H_
