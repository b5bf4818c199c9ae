#include "file_system.h"

#include <gtest/gtest.h>

#include "error.h"
#include "temp_folder.h"

TEST(ReadFile, ReadsUpToItsLimitAndRefusesMore) {
  constexpr size_t kLimit = size_t{1} << 20;
  TempFolder folder;
  write_file(folder / "at_limit", std::string(kLimit, 'x'), false);
  EXPECT_EQ(read_file(folder / "at_limit", kLimit).size(), kLimit);

  std::vector<std::string> too_large = {folder / "over_limit"};
  write_file(too_large[0], std::string(kLimit + 1, 'x'), false);
  for (const std::string& path : too_large) {
    try {
      read_file(path, kLimit);
      ADD_FAILURE() << path << " was read";
    } catch (const RunError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read " + path + ": larger than 1 MiB");
    }
  }
}

