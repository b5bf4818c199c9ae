#include "console.h"

#include <gtest/gtest.h>

TEST(WithVisibleControls, ShowsEveryControlButTabAndLeavesTextAlone) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"https://v.example/watch?v=1&t=2", "https://v.example/watch?v=1&t=2"},
      {"\x1b[2K\x1b[1A変換完了", "^[[2K^[[1A変換完了"},  // a forged outcome line
      {"\x1b]0;title\x07", "^[]0;title^G"},
      {std::string("a\0b", 3), "a^@b"},
      {"\x1f\x7f", "^_^?"},
      {"tab\there", "tab\there"},
      {"\xC2\x9B" "31m\xC2\x85", "\\x9b31m\\x85"},  // C1: CSI and NEL
      {"\xC2\xA0\xC3\x80", "\xC2\xA0\xC3\x80"},     // U+00A0, U+00C0: not controls
      {"ｱﾃｽﾄ", "ｱﾃｽﾄ"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(with_visible_controls(c.text), c.shown) << testing::PrintToString(c.text);
}

TEST(HoldsControlCharacters, FindsThemWhereverTheyAre) {
  const struct {
    std::string text;
    bool holds;
  } cases[] = {
      {"https://v.example/a b\tc", false},
      {"日本語のタイトル \xc2\xa0", false},  // U+00A0 is no control
      {"", false},
      {"\x1b[2J", true},
      {"a\x07", true},
      {"a\x7f", true},
      {"a\r", true},
      {"\xc2\x80", true},  // U+0080
      {"x\xc2\x9b" "2J", true},  // U+009B, the one-byte CSI
      {"\xc2\x9f", true},
      {"\xc2", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(holds_control_characters(c.text), c.holds) << testing::PrintToString(c.text);
}

// A report shows at most 200 bytes of an outside text, cut where a
// character starts, so that what it shows is still UTF-8.
TEST(Shortened, CutsOnACharactersStart) {
  const std::string a199(199, 'a');
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), std::string(200, 'a') + "..."},
      {a199 + "猫猫", a199 + "..."},          // 猫 spans bytes 200 to 202
      {a199 + "a猫", std::string(200, 'a') + "..."},
      {a199 + "\xC3\xA9\xC3\xA9", a199 + "..."},  // é spans bytes 200 and 201
  };
  for (const auto& c : cases)
    EXPECT_EQ(shortened(c.text), c.shown) << c.text;
}
