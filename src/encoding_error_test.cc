/*
 * Feeds byte strings with a known fault to the report builders and compares the wording: line and
 * column, what the bytes seem to be, and the command that mends the list. The fault's offset comes
 * from the finders, not from the table, so each case covers finder and report together. The mend
 * is compared only outside Windows.
 */
#include "encoding_error.h"

#include <gtest/gtest.h>

#include "shift_jis.h"
#include "utf8.h"

TEST(EncodingError, NamesTheFaultAndAMendThatKeepsEveryCharacter) {
  const std::string from_editor =
      "open it in the editor that made it and save it as Shift_JIS there (orvane cannot tell "
      "what encoding these bytes are in)";
  // Opens with the quote that closes the named character; a case puts the character before it and
  // its command after it.
  const std::string percent_encode =
      "\" is not in Shift_JIS: this writes it, and every character Shift_JIS lacks, as %XX of its UTF-8 "
      "bytes, as URLs do (it names the same page), and saves the list as Shift_JIS:\n  ";
  // Opens with the quote that ends the sed script. The list is replaced only once iconv has
  // succeeded; otherwise the temporary file is removed.
  const std::string then_convert = "' youtube_url.txt | iconv -f UTF-8 -t SHIFT_JIS > \"$t\" && "
                                   "mv \"$t\" youtube_url.txt || rm -f \"$t\"";
  const struct {
    std::string bytes;
    // Columns count characters, not bytes. A byte-order mark counts as none, so what follows the
    // mark and "a" is in column 2; 83 87 40 is two characters, so the 87 40 after it is in column
    // 3.
    std::string why;
    std::string next_step;  // as on Linux
  } cases[] = {
      // Neither Shift_JIS nor UTF-8: no conversion is offered.
      {"https://a/\nhttps://v.example/caf\xE9\n",
       "line 2, column 22: byte 0xE9 is neither Shift_JIS nor UTF-8", from_editor},
      {"\x83\x65\x83\x58\x83\x67\r\ncaf\xE9", "line 2, column 4: byte 0xE9 is neither Shift_JIS nor UTF-8",
       from_editor},
      // UTF-8 that converts whole.
      {"https://a/\r\nhttps://b/あ", "line 2, column 11: the list is UTF-8 (\"あ\"), not Shift_JIS",
       "save it as Shift_JIS:\n  t=$(mktemp) && iconv -f UTF-8 -t SHIFT_JIS youtube_url.txt > \"$t\" && mv "
       "\"$t\" youtube_url.txt || rm -f \"$t\""},
      // UTF-8 with characters no conversion keeps: the first named, with
      // its line; each written as %XX, once, the mark removed.
      {"https://a/\nhttps://b/①\n",
       "line 2, column 11: the list is UTF-8, and Shift_JIS has no \"①\" (U+2460)",
       "\"①" + percent_encode + "t=$(mktemp) && LC_ALL=C sed 's/\\xE2\\x91\\xA0/%E2%91%A0/g" + then_convert},
      {"\xEF\xBB\xBF" "a㈱b㈱😀", "line 1, column 2: the list is UTF-8, and Shift_JIS has no \"㈱\" (U+3231)",
       "\"㈱" + percent_encode + "t=$(mktemp) && LC_ALL=C sed '1s/^\\xEF\\xBB\\xBF//; s/\\xE3\\x88\\xB1/%E3%88%B1/g; "
       "s/\\xF0\\x9F\\x98\\x80/%F0%9F%98%80/g" + then_convert},
      {"a\xC2\x85", "line 1, column 2: the list is UTF-8, and Shift_JIS has no \"\\x85\" (U+0085)",
       "\"\\x85" + percent_encode + "t=$(mktemp) && LC_ALL=C sed 's/\\xC2\\x85/%C2%85/g" + then_convert},
      // Code page 932: stepped through by character, as ョ@ (83 87 40)
      // holds the bytes of ① (87 40) but not the character.
      {"\x83\x87\x40\x87\x40\xFB\xFC", "line 1, column 3: \"①\" is a Windows-only character (code page 932), not Shift_JIS",
       "\"①" + percent_encode + "perl -pi -e 'BEGIN { %m = (\"\\x87\\x40\", \"%E2%91%A0\", \"\\xFB\\xFC\", "
       "\"%E9%AB%99\") } s/([\\x81-\\x9F\\xE0-\\xFC][\\x40-\\xFC]|[\\x00-\\xFF])/exists $m{$1} ? "
       "$m{$1} : $1/ge' youtube_url.txt"},
  };
  for (const auto& c : cases) {
    const size_t bad = find_invalid_shift_jis(c.bytes);
    // Bytes that are all valid Shift_JIS would give npos, which is no offset to report on.
    ASSERT_NE(bad, std::string::npos) << c.why;
    const RunError error = not_shift_jis("cannot read list", c.bytes, bad);
    EXPECT_EQ(error.why, c.why);
#ifndef _WIN32
    EXPECT_EQ(error.next_step, c.next_step) << c.why;
#endif
  }
}

TEST(EncodingError, NamesTheByteThatIsNotUtf8) {
  // CR LF ends one line, not two. あ is three bytes but one column, so with "a" after it 0xFF falls
  // in column 3.
  const std::string bytes = "ok\r\nあa\xFF";
  EXPECT_EQ(not_utf8("cannot read list", bytes, find_invalid_utf8(bytes)).why,
            "line 2, column 3: byte 0xFF is not UTF-8");
}
