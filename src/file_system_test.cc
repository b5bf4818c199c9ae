/*
 * Runs the file functions on real files in a temporary folder and checks that the size limit is
 * exact to the byte and that creating a new file leaves whatever has the name untouched.
 */
#include "file_system.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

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
      // The limit of 1048576 bytes, shifted right by 20, is the 1 in the message.
      EXPECT_EQ(std::string(error.what()), "cannot read " + path + ": larger than 1 MiB");
    }
  }
}

TEST(CreateNewFile, NeverWritesOverWhatHasTheName) {
  TempFolder folder;
  write_file(folder / "outside", "kept", false);
  write_file(folder / "file", "kept", false);
  std::vector<std::string> taken = {folder / "file"};
#ifndef _WIN32
  // Links that would lead the write elsewhere.
  ASSERT_EQ(symlink((folder / "outside").c_str(), (folder / "link").c_str()), 0);
  // An open that followed this link would create its target, which is why "nowhere" must still be
  // absent at the end.
  ASSERT_EQ(symlink((folder / "nowhere").c_str(), (folder / "dangling").c_str()), 0);
  taken.push_back(folder / "link");
  taken.push_back(folder / "dangling");
#endif
  for (const std::string& path : taken)
    EXPECT_FALSE(create_new_file(path)) << path;
  // A false result alone would not show that the content survived, so both files are read back.
  EXPECT_EQ(read_file(folder / "file"), "kept");
  EXPECT_EQ(read_file(folder / "outside"), "kept");
  EXPECT_FALSE(path_exists(folder / "nowhere"));
  EXPECT_TRUE(create_new_file(folder / "new"));
  EXPECT_EQ(read_file(folder / "new"), "");
}
