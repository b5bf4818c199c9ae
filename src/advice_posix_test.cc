/*
 * Puts real obstacles in the way of a download folder, takes the commands out of the resulting
 * report and runs them, then asks for the folder again. The report's wording is not compared: what
 * counts is that each command succeeds and the second attempt makes the folder.
 */
#include "advice.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "error.h"
#include "file_system.h"
#include "report_commands.h"
#include "temp_folder.h"

namespace {

bool is_folder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Whatever stands in the way of the download folder, and whatever its path
// holds, the report's commands, pasted into bash one after another, clear
// the way: the folder can then be made.
TEST(MakeDownloadFolder, TheCommandsOfItsReportClearTheWayWhenPasted) {
  TempFolder homes;
  const struct {
    const char* name;
    std::function<void(const std::string& desktop)> fault;
  } faults[] = {
      {"no Desktop", [](const std::string&) {}},
      {"a Desktop that is a broken link",
       [](const std::string& desktop) { ASSERT_EQ(symlink("/nowhere", desktop.c_str()), 0); }},
      {"a Desktop that links to itself",
       [](const std::string& desktop) { ASSERT_EQ(symlink(desktop.c_str(), desktop.c_str()), 0); }},
      {"a Desktop that is a file",
       [](const std::string& desktop) { write_file(desktop, "x", false); }},
      {"a file where the folder goes",
       [](const std::string& desktop) {
         // The desktop has to exist here, or the missing parent would be reported instead of the
         // file.
         create_directory(desktop);
         write_file(desktop + "/orvane", "x", false);
       }},
  };
  int number = 0;
  for (const auto& fault : faults) {
    // A plain name, then a blank, a single quote, and characters that bash would expand or end a
    // command at.
    for (const std::string name : {"Desktop", "my Desktop", "o'brien", "$HOME`id`;x"}) {
      SCOPED_TRACE(std::string(fault.name) + ", " + name);
      // Each pair of fault and name gets a home of its own, 1 to 20, so no repair helps a later
      // case.
      const std::string home = homes / std::to_string(++number);
      create_directory(home);
      const std::string desktop = home + "/" + name;
      fault.fault(desktop);
      std::vector<std::string> commands;
      try {
        make_download_folder(desktop + "/orvane");
        ADD_FAILURE() << "made";
      } catch (const RunError& failure) {
        commands = report_commands(failure.next_step, 2);
      }
      ASSERT_FALSE(commands.empty());
      // Started from the root folder, so that a command relying on the current folder fails.
      for (const std::string& command : commands)
        EXPECT_EQ(std::system(("cd / && " + command).c_str()), 0) << command;
      EXPECT_NO_THROW(make_download_folder(desktop + "/orvane"));
      EXPECT_TRUE(is_folder(desktop + "/orvane"));
    }
  }
}
