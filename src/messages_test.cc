#include "messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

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
  for (const Message& each : every_message()) {
    const std::string english = each.english;
    const std::string japanese = each.japanese;
    SCOPED_TRACE(english);
    EXPECT_FALSE(english.empty());
    EXPECT_FALSE(japanese.empty());
    EXPECT_NE(english, japanese);
    EXPECT_EQ(placeholders(english), placeholders(japanese));
  }
}

// A command goes on a line of its own, whole, as any shell takes it here.
TEST(Messages, EveryCommandIsOneLineOfAscii) {
  for (const Message& each : every_command()) {
    const std::string text = each.english;
    SCOPED_TRACE(text);
    EXPECT_EQ(text, each.japanese);
    EXPECT_FALSE(text.empty());
    for (const char c : text)
      EXPECT_TRUE(c >= ' ' && c <= '~') << static_cast<int>(static_cast<unsigned char>(c));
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
// In Japanese no reason is an English sentence, whatever the error: those
// orvane meets have words of their own, any other is named by its symbol.
TEST(Messages, EverySystemReasonIsInTheUsersLanguage) {
  for (int error = 1; error < 200; ++error) {
    SCOPED_TRACE(error);
    // Copied first: glibc's text for an unknown error lasts only until the next call.
    const std::string english = std::strerror(error);
    EXPECT_EQ(system_error_text(error, Language::kEnglish), english);
    const std::string japanese = system_error_text(error, Language::kJapanese);
    size_t lower_run = 0;
    for (const char c : japanese) {
      lower_run = (c >= 'a' && c <= 'z') ? lower_run + 1 : 0;
      EXPECT_LT(lower_run, 3u) << japanese;
    }
  }
  EXPECT_EQ(system_error_text(ENXIO, Language::kJapanese).find("ENXIO"), std::string::npos);
  EXPECT_NE(system_error_text(EDOM, Language::kJapanese).find("EDOM"), std::string::npos);
}
#endif
