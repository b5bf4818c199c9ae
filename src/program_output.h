// A short answer from a program: what it writes on standard output, read
// with a deadline. Used only to tell the user which engine version failed.
#ifndef ORVANE_PROGRAM_OUTPUT_H_
#define ORVANE_PROGRAM_OUTPUT_H_

#include <optional>
#include <string>
#include <vector>

/// Runs `argv[0]` (a full path) with `argv`, never through a shell, with
/// its standard input and error on the null device, and returns the first
/// line it writes on standard output, at most 200 bytes of it, if it ends
/// with status 0 within `deadline_ms`. A program that takes longer is
/// killed. None if it cannot be started or fails.
std::optional<std::string> first_output_line(const std::vector<std::string>& argv,
                                             int deadline_ms);

/// The first line of `output` (up to CR or LF), at most 200 bytes; none
/// if it is empty. The platforms' common part.
std::optional<std::string> first_line_of(const std::string& output);

#endif  // ORVANE_PROGRAM_OUTPUT_H_
