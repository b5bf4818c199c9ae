#include "command_line.h"
#include "start_up.h"

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// A POSIX program loads no library by a bare name from the working folder,
// and a terminal outlives the programs it runs.
void prepare_process() {}

bool double_clicked() { return false; }

void wait_for_enter() {}
