#include "encoding_error.h"

#include <gtest/gtest.h>

#include "shift_jis.h"
#include "utf8.h"

TEST(EncodingError, NamesTheFaultAndAMendThatKeepsEveryCharacter) {
  const std::string replace_tail =
      "\" with characters that Shift_JIS has, such as (1) for ①, (株) for ㈱, 高 for 髙: no "
      "conversion keeps it";
  const struct {
    std::string bytes;
    std::string why;
    std::string next_step;  // as on Linux and macOS
  } cases[] = {
      // Neither Shift_JIS nor UTF-8: no conversion is offered.
      {"https://a/\nhttps://v.example/caf\xE9\n",
       "line 2, column 22: byte 0xE9 is neither Shift_JIS nor UTF-8",
       "open it in the editor it came from and save it as Shift_JIS there (orvane cannot "
       "tell what encoding it is in)"},
      {"\x83\x65\x83\x58\x83\x67\r\ncaf\xE9", "line 2, column 4: byte 0xE9 is neither Shift_JIS nor UTF-8",
       "open it in the editor it came from and save it as Shift_JIS there (orvane cannot "
       "tell what encoding it is in)"},
      // UTF-8 that converts whole.
      {"https://a/\r\nhttps://b/あ", "line 2, column 11: the list is UTF-8 (\"あ\"), not Shift_JIS",
       "save it as Shift_JIS: iconv -f UTF-8 -t SHIFT_JIS youtube_url.txt > sjis.txt && mv "
       "sjis.txt youtube_url.txt"},
      // UTF-8 with a character no conversion keeps: named, with its line.
      {"https://a/\nhttps://b/①\n",
       "line 2, column 11: the list is UTF-8, and Shift_JIS has no \"①\" (U+2460)",
       "replace \"①" + replace_tail},
      {"\xEF\xBB\xBF" "a㈱", "line 1, column 2: the list is UTF-8, and Shift_JIS has no \"㈱\" (U+3231)",
       "replace \"㈱" + replace_tail},
      {"\rあ😀", "line 2, column 2: the list is UTF-8, and Shift_JIS has no \"😀\" (U+1F600)",
       "replace \"😀" + replace_tail},
      {"a～", "line 1, column 2: the list is UTF-8, and Shift_JIS has no \"～\" (U+FF5E)",
       "replace \"～" + replace_tail},
      {"a\xC2\x85", "line 1, column 2: the list is UTF-8, and Shift_JIS has no \"\\x85\" (U+0085)",
       "replace \"\\x85" + replace_tail},
  };
  for (const auto& c : cases) {
    const size_t bad = find_invalid_shift_jis(c.bytes);
    ASSERT_NE(bad, std::string::npos) << c.why;
    const RunError error = not_shift_jis("cannot read list", c.bytes, bad);
    EXPECT_EQ(error.why, c.why);
#ifndef _WIN32
    EXPECT_EQ(error.next_step, c.next_step) << c.why;
#endif
  }
}

TEST(EncodingError, NamesTheByteThatIsNotUtf8) {
  const std::string bytes = "ok\r\nあa\xFF";
  EXPECT_EQ(not_utf8("cannot read list", bytes, find_invalid_utf8(bytes)).why,
            "line 2, column 3: byte 0xFF is not UTF-8");
}
