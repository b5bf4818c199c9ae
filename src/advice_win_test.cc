#include "advice.h"

#include <gtest/gtest.h>

#include "report_commands.h"

// The engine's path comes from PATH and the URL from the list, both outside
// input: pasted, neither may end its quotes or expand into a command.
TEST(RunByHand, NeitherThePathNorTheUrlLeavesItsQuotesInEitherShell) {
  const std::string engine = "C:\\it's $(calc)\\yt-dlp.exe";
  const std::string url = "https://v.example/\"&calc&\"";
  const std::vector<std::string> commands = report_commands(run_by_hand_step(engine, url), 2);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "\"C:\\it's $(calc)\\yt-dlp.exe\" \"https://v.example/%22&calc&%22\"");
  EXPECT_EQ(commands[1], "& 'C:\\it''s $(calc)\\yt-dlp.exe' 'https://v.example/\"&calc&\"'");
}

TEST(UpdateEngine, ThePathStaysOneWordInPowerShell) {
  const std::vector<std::string> commands =
      report_commands(update_engine_step("C:\\$(calc)\\yt-dlp.exe"), 2);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], "\"C:\\$(calc)\\yt-dlp.exe\" -U");
  EXPECT_EQ(commands[1], "& 'C:\\$(calc)\\yt-dlp.exe' -U");
}
