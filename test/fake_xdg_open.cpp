// Stand-in for the desktop shell's opener in the tests: appends
// "open <hex of each argument>" to the file named by ORVANE_TEST_OPENER_LOG,
// and on POSIX a line "opener <pid> leads-session <0|1> null-streams <0|1>"
// telling whether it runs in a session of its own with its standard streams
// on /dev/null. With ORVANE_TEST_OPENER_SLEEP set it then stays a minute,
// as a file manager that keeps running does.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "file_system.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool streams_on_dev_null() {
  struct stat null_device;
  if (stat("/dev/null", &null_device) != 0)
    return false;
  for (const int fd : {0, 1, 2}) {
    struct stat stream;
    if (fstat(fd, &stream) != 0 || stream.st_rdev != null_device.st_rdev ||
        !S_ISCHR(stream.st_mode))
      return false;
  }
  return true;
}

}  // namespace
#endif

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
  line += "\n";
#ifndef _WIN32
  line += "opener " + std::to_string(getpid()) + " leads-session " +
          std::to_string(getsid(0) == getpid()) + " null-streams " +
          std::to_string(streams_on_dev_null()) + "\n";
#endif
  const auto path = environment_variable("ORVANE_TEST_OPENER_LOG");
  if (path)
    write_file(*path, line, true);
  if (environment_variable("ORVANE_TEST_OPENER_SLEEP"))
    std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}
