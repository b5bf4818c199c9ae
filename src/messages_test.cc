#include "messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "temp_folder.h"

namespace {

// The "{N}" a text leaves unfilled.
std::set<std::string> placeholders(const std::string& text) {
  std::set<std::string> found;
  for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
    if (at + 2 < text.size() && text[at + 2] == '}')
      found.insert(text.substr(at, 3));
  }
  return found;
}

}  // namespace

TEST(Messages, EveryTextIsThereInBothLanguagesWithTheSameArguments) {
  for (int i = 0; i < static_cast<int>(Message::kCount); ++i) {
    const auto id = static_cast<Message>(i);
    const std::string english = message_text(Language::kEnglish, id);
    const std::string japanese = message_text(Language::kJapanese, id);
    SCOPED_TRACE(english);
    EXPECT_FALSE(english.empty()) << "message " << i;
    EXPECT_FALSE(japanese.empty()) << "message " << i;
    EXPECT_NE(english, japanese);
    EXPECT_EQ(placeholders(english), placeholders(japanese));
  }
}

TEST(Messages, ArgumentsGoWhereTheirNumbersStand) {
  EXPECT_EQ(message_text(Language::kJapanese, Message::kDownloadsFailed, {"2", "5"}),
            "5 件中 2 件のダウンロードに失敗しました:");
  EXPECT_EQ(message_text(Language::kEnglish, Message::kDownloadsFailed, {"2", "5"}),
            "2 of 5 downloads failed:");
  // An argument that looks like a placeholder is taken as it is.
  EXPECT_EQ(message_text(Language::kEnglish, Message::kCannotRead, {"{2}"}), "cannot read {2}");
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
TEST(Messages, TheMissingDesktopsCommandMakesThatFolderWhenPasted) {
  TempFolder home;
  for (const std::string name :
       {"Desktop", "my Desktop", "o'brien", "it's 'quoted'", "$HOME`id`;x"}) {
    const std::string desktop = home / name;
    const std::string advice = missing_parent("what", desktop + "/orvane").next_step;
    const std::string command = mkdir_command(advice);
    ASSERT_NE(command, "") << advice;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(folder_exists(desktop)) << command;
  }
}
#endif

TEST(Messages, TheSystemsReasonFallsBackToTheLibrarysOwnWords) {
  // An error orvane has no words of its own for keeps the C library's.
  EXPECT_EQ(system_error_text(EDOM), std::strerror(EDOM));
}
