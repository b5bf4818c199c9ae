#include "wide_text_win.h"

#include <gtest/gtest.h>

TEST(SystemMessage, FillsTheInsertsWithThePathWhenGivenOne) {
  // "%1 is not a valid Win32 application": a report that says "%1" names
  // no program.
  const std::string path = "C:\\ツール\\yt-dlp.exe";
  const std::string filled = system_message(ERROR_BAD_EXE_FORMAT, path);
  EXPECT_EQ(filled.find('%'), std::string::npos) << filled;
  EXPECT_NE(filled.find(path), std::string::npos) << filled;
  // Without a path the message is as the system words it, inserts and all.
  const std::string unfilled = system_message(ERROR_BAD_EXE_FORMAT);
  EXPECT_NE(unfilled.find("%1"), std::string::npos) << unfilled;
  EXPECT_EQ(system_message(ERROR_FILE_NOT_FOUND, path), system_message(ERROR_FILE_NOT_FOUND));
}
