#include "file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "error.h"
#include "temp_folder.h"

TEST(ReadFile, ReadsUpToItsLimitAndRefusesMore) {
  constexpr size_t kLimit = size_t{1} << 20;
  TempFolder folder;
  write_file(folder / "at_limit", std::string(kLimit, 'x'), false);
  EXPECT_EQ(read_file(folder / "at_limit", kLimit).size(), kLimit);

  std::vector<std::string> too_large = {folder / "over_limit"};
  write_file(too_large[0], std::string(kLimit + 1, 'x'), false);
#ifndef _WIN32
  too_large.push_back("/dev/zero");  // never ends: read only up to the limit
#endif
  for (const std::string& path : too_large) {
    try {
      read_file(path, kLimit);
      ADD_FAILURE() << path << " was read";
    } catch (const RunError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read " + path + ": larger than 1 MiB");
    }
  }
}

#ifndef _WIN32
namespace {

// The "mkdir -p 'PATH'" in `advice`: a word in single quotes, each quote in
// it written '\\'' as a shell takes it; "" if there is none.
std::string mkdir_command(const std::string& advice) {
  const size_t start = advice.find("mkdir -p '");
  if (start == std::string::npos)
    return "";
  size_t end = start + std::strlen("mkdir -p '");
  for (;;) {
    end = advice.find('\'', end);
    if (end == std::string::npos)
      return "";
    if (advice.compare(end, 4, "'\\''") != 0)
      return advice.substr(start, end + 1 - start);
    end += 4;
  }
}

}  // namespace

// The missing Desktop's advice names it as the shell takes it: pasted, its
// mkdir makes exactly that folder, whatever the path holds.
TEST(CreateDirectory, TheMissingParentsCommandMakesThatFolderWhenPasted) {
  TempFolder home;
  for (const std::string name :
       {"Desktop", "my Desktop", "o'brien", "it's 'quoted'", "$HOME`id`;x"}) {
    const std::string desktop = home / name;
    std::string advice;
    try {
      create_directory(desktop + "/orvane");
    } catch (const RunError& failure) {
      advice = failure.next_step;
    }
    const std::string command = mkdir_command(advice);
    ASSERT_NE(command, "") << advice;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(folder_exists(desktop)) << command;
  }
}
#endif
