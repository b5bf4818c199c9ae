// The commands a report gives: each stands alone on a line of its own,
// indented further than the prose above it.
#ifndef ORVANE_TEST_REPORT_COMMANDS_H_
#define ORVANE_TEST_REPORT_COMMANDS_H_

#include <string>
#include <vector>

/// The lines of `report` that start with `indent` spaces, without them
/// (and without a CR before the LF).
inline std::vector<std::string> report_commands(const std::string& report, size_t indent) {
  std::vector<std::string> commands;
  const std::string spaces(indent, ' ');
  for (size_t start = 0; start < report.size();) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos)
      end = report.size();
    std::string line = report.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.compare(0, indent, spaces) == 0 && line.size() > indent && line[indent] != ' ')
      commands.push_back(line.substr(indent));
    start = end + 1;
  }
  return commands;
}

#endif  // ORVANE_TEST_REPORT_COMMANDS_H_
