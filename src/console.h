// Messages on standard output and failure reports on standard error.
//
// Each call writes one whole line, ended by the platform's line end, and it
// has left the process before the call returns, so that a child process
// sharing the stream writes after it.
#ifndef ORVANE_CONSOLE_H_
#define ORVANE_CONSOLE_H_

#include <string>

/// Writes `text` (UTF-8) and a line end to standard output, in one write.
/// On a Windows console the text goes out as Unicode, whatever the code
/// page. Line ends inside `text` must be the platform's (kLineEnd).
void print_line(const std::string& text);

/// Writes "orvane: `message`" and a line end to standard error.
void print_error(const std::string& message);

#endif  // ORVANE_CONSOLE_H_
