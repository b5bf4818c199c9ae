#include "command_line.h"

std::string quote_windows_argument(std::string_view arg) {
  const bool needs_quotes =
      arg.empty() || arg.find_first_of(" \t\n\v") != std::string_view::npos;
  std::string quoted;
  if (needs_quotes)
    quoted.push_back('"');
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, 2n+1 backslashes: n literal ones, then an escaped quote.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes before the closing quote must not escape it.
  quoted.append(needs_quotes ? 2 * backslashes : backslashes, '\\');
  if (needs_quotes)
    quoted.push_back('"');
  return quoted;
}

std::string windows_command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty())
      line += ' ';
    line += quote_windows_argument(arg);
  }
  return line;
}
