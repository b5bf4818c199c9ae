// Stand-in for the desktop shell's opener in the tests: appends
// "open <hex of each argument>" to the file named by ORVANE_TEST_OPENER_LOG.
#include <string>
#include <vector>

#include "command_line.h"
#include "file_system.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = command_line_arguments(argc, argv);
  static const char digits[] = "0123456789abcdef";
  std::string line = "open";
  for (size_t i = 1; i < args.size(); ++i) {
    line += ' ';
    for (const unsigned char c : args[i]) {
      line.push_back(digits[c >> 4]);
      line.push_back(digits[c & 15]);
    }
  }
  const auto path = environment_variable("ORVANE_TEST_OPENER_LOG");
  if (path)
    write_file(*path, line + "\n", true);
  return 0;
}
