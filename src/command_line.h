// The program's own arguments, and arguments for a Windows child's command line.
#ifndef ORVANE_COMMAND_LINE_H_
#define ORVANE_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

/// The arguments the program was started with, as UTF-8, element 0 being
/// the program itself. On Windows they come from the UTF-16 command line,
/// not from `argv`.
std::vector<std::string> command_line_arguments(int argc, char** argv);

/// `arg` written so that CommandLineToArgvW and the C runtime read it back
/// unchanged: quoted if empty or holding a space or tab, with each run of
/// backslashes before a quote (or before the closing quote) doubled and
/// every quote escaped. `arg` must not hold NUL.
std::string quote_windows_argument(std::string_view arg);

/// `argv` as one Windows command line: each argument quoted so, one space
/// between them.
std::string windows_command_line(const std::vector<std::string>& argv);

#endif  // ORVANE_COMMAND_LINE_H_
