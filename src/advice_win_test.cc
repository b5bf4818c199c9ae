#include "advice.h"

#include <gtest/gtest.h>

#include "report_commands.h"

// The engine's path comes from PATH and the URL from the list, both outside
// input: pasted, neither may end its quotes or expand into a command. cmd
// gets plain quotes, or where there is a "%" or a quote, every character
// it acts on caret-escaped and a quote pair after "%"; PowerShell single
// quotes, with the inner double quote escaped for Windows PowerShell 5.1.
TEST(RunByHand, NeitherThePathNorTheUrlLeavesItsQuotesInEitherShell) {
  const std::vector<std::string> commands = report_commands(
      all_failed_step({"C:\\it's $(calc)\\yt-dlp.exe", "https://v.example/\"&calc&%OS%\""},
                      false),
      2);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0],
            "\"C:\\it's $(calc)\\yt-dlp.exe\" "
            "https://v.example/\\^\"^&calc^&^%^\"^\"OS^%^\"^\"\\^\"");
  EXPECT_EQ(commands[1],
            "& 'C:\\it''s $(calc)\\yt-dlp.exe' 'https://v.example/\\\"&calc&%OS%\\\"'");
}

TEST(UpdateEngine, ThePathStaysOneWordInBothShells) {
  const std::vector<std::string> commands =
      report_commands(all_failed_step({"C:\\$(calc)\\yt-dlp.exe", "u"}, true), 2);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[2], "\"C:\\$(calc)\\yt-dlp.exe\" -U");
  EXPECT_EQ(commands[3], "& 'C:\\$(calc)\\yt-dlp.exe' -U");
}
