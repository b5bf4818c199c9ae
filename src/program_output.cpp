/*
 * Cuts captured output to its first line; both platforms' readers end here.
 */
#include "program_output.h"

#include <algorithm>

std::optional<std::string> first_line_of(const std::string& output) {
  // Without a line break the search gives npos, so 200 wins.
  const std::string line = output.substr(0, std::min(output.find_first_of("\r\n"), size_t{200}));
  if (line.empty())
    return std::nullopt;
  return line;
}
