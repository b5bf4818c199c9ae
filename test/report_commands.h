// The commands a report gives: each stands alone on a line of its own,
// indented further than the prose above it.
#ifndef ORVANE_TEST_REPORT_COMMANDS_H_
#define ORVANE_TEST_REPORT_COMMANDS_H_

#include <sstream>
#include <string>
#include <vector>

/// The lines of `report` that start with `indent` spaces, without them
/// (and without a CR before the LF).
inline std::vector<std::string> report_commands(const std::string& report, size_t indent) {
  std::vector<std::string> commands;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.size() > indent && line.find_first_not_of(' ') == indent)
      commands.push_back(line.substr(indent));
  }
  return commands;
}

#endif  // ORVANE_TEST_REPORT_COMMANDS_H_
