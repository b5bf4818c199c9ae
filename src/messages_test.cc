#include "messages.h"

#include <gtest/gtest.h>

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
