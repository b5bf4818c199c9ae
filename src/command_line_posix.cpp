/*
 * Copies the argument array as it stands, with no change of encoding.
 */
#include "command_line.h"

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
