// The program's own arguments, and arguments for a Windows child's command line.
#ifndef ORVANE_COMMAND_LINE_H_
#define ORVANE_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

/// The program's arguments as UTF-8, itself first; on Windows from the
/// UTF-16 command line, not from `argv`.
std::vector<std::string> command_line_arguments(int argc, char** argv);

/// `arg` as CommandLineToArgvW and the C runtime read it back unchanged
/// (it must not hold NUL).
std::string quote_windows_argument(std::string_view arg);

/// `argv` as one Windows command line, each argument quoted so.
std::string windows_command_line(const std::vector<std::string>& argv);

#endif  // ORVANE_COMMAND_LINE_H_
