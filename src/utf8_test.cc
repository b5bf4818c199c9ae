/*
 * Tests the UTF-8 checks against hand-picked malformed bytes, then sends each scalar value through
 * the encoder, the checker and the decoder in turn.
 */
#include "utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, FindsTheFirstMalformedSequence) {
  // `bad` is where the broken sequence starts, not where it goes wrong: "x\xE3\x81" lacks its
  // third byte, yet gives 1, the offset of \xE3.
  const struct {
    std::string text;
    size_t bad;
  } cases[] = {
      {"", std::string::npos},
      {"plain ascii ~\\", std::string::npos},
      {"\xEF\xBB\xBF" "bom", std::string::npos},
      {"\xE3\x81\x82\xF0\x9F\x98\x80", std::string::npos},  // あ and an emoji
      {"\xF4\x8F\xBF\xBF", std::string::npos},              // U+10FFFF
      {"a\x80", 1},                                         // lone continuation
      {"ab\xC0\xAF", 2},                                    // overlong "/"
      {"\xE0\x80\xAF", 0},                                  // overlong, three bytes
      {"\xED\xA0\x80", 0},                                  // surrogate U+D800
      {"\xF4\x90\x80\x80", 0},                              // past U+10FFFF
      {"x\xE3\x81", 1},                                     // cut short at the end
      {"\xFF", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_invalid_utf8(c.text), c.bad) << c.text;
}

TEST(Utf8, EncodesAndReadsBackEveryScalarValue) {
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    // Surrogates are no scalar values, and append_utf8() does not take them.
    if (code_point >= 0xD800 && code_point <= 0xDFFF)
      continue;
    // A fresh string each round, so that `pos` must end exactly at its size.
    std::string text;
    append_utf8(&text, code_point);
    ASSERT_EQ(find_invalid_utf8(text), std::string::npos) << code_point;
    size_t pos = 0;
    ASSERT_EQ(next_code_point(text, &pos), code_point);
    ASSERT_EQ(pos, text.size());
  }
}
