#include "shift_jis.h"

#include <gtest/gtest.h>

#include "utf8.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

std::string utf8_of(char32_t code_point) {
  std::string text;
  append_utf8(&text, code_point);
  return text;
}

}  // namespace

TEST(ShiftJis, DecodesByTheJisTable) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"https://a.example/~x\\y", "https://a.example/~x\\y"},  // 0x7E, 0x5C are ASCII
      {std::string("\0\t", 2), std::string("\0\t", 2)},
      {"\xA1\xDF", utf8_of(0xFF61) + utf8_of(0xFF9F)},  // half-width katakana ends
      {"\x81\x5F", utf8_of(0xFF3C)},                    // full-width reverse solidus
      {"\x81\x60", utf8_of(0x301C)},
      {"\x81\x61", utf8_of(0x2016)},
      {"\x81\x7C", utf8_of(0x2212)},
      {"\x81\x91", utf8_of(0x00A2)},
      {"\x81\x92", utf8_of(0x00A3)},
      {"\x81\xCA", utf8_of(0x00AC)},
      {"\x82\xA0\x88\x9F", utf8_of(0x3042) + utf8_of(0x4E9C)},  // あ亜
      {"\xEA\xA4", utf8_of(0x7199)},                            // the last JIS X 0208 code
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(decode_shift_jis(c.bytes, &text), std::string::npos);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(find_invalid_shift_jis(c.bytes), std::string::npos);
  }
}

TEST(ShiftJis, RefusesWhatJisX0208DoesNotAssign) {
  const struct {
    std::string bytes;
    size_t bad;
  } cases[] = {
      {"ok\x87\x40", 2},       // code page 932: NEC special characters
      {"\xED\x40", 0},         // code page 932: NEC-selected IBM extensions
      {"\xEE\xFC", 0},
      {"\xFA\x40", 0},         // code page 932: IBM extensions
      {"\xFC\x4B", 0},
      {"\xF0\x40", 0},         // user-defined area
      {"\xF9\xFC", 0},
      {"\x80", 0},
      {"\xA0", 0},
      {"\xFD", 0},
      {"\xFE", 0},
      {"\xFF", 0},
      {"a\x82", 1},            // lead byte at the very end
      {"\x82\x7F", 0},         // trail byte out of range
      {"\x82\x3F", 0},
      {"\x82\xF2", 0},         // unassigned cell after the hiragana
      {"\xEF\xBB\xBF" "x", 0}, // a UTF-8 byte-order mark
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(decode_shift_jis(c.bytes, &text), c.bad) << testing::PrintToString(c.bytes);
    EXPECT_EQ(find_invalid_shift_jis(c.bytes), c.bad) << testing::PrintToString(c.bytes);
  }
}

TEST(ShiftJis, EveryTwoByteCodeEncodesBackToItself) {
  int valid = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF)
      continue;  // single-byte katakana
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      std::string text;
      if (decode_shift_jis(bytes, &text) != std::string::npos)
        continue;
      ++valid;
      std::string again;
      ASSERT_EQ(encode_shift_jis(text, &again), std::string::npos) << lead << " " << trail;
      ASSERT_EQ(again, bytes);
    }
  }
  EXPECT_EQ(valid, 6879);  // the codes JIS X 0208 assigns
}

TEST(ShiftJis, EncodingRefusesCharactersOutsideTheTable) {
  for (const char32_t code_point : {0x00A5, 0x203E, 0x2460, 0xFFFD, 0x1F600}) {
    std::string bytes;
    EXPECT_EQ(encode_shift_jis("ab" + utf8_of(code_point), &bytes), 2u) << code_point;
  }
  std::string bytes;
  EXPECT_EQ(encode_shift_jis("\\~" + utf8_of(0xFF61), &bytes), std::string::npos);
  EXPECT_EQ(bytes, "\\~\xA1");
}

#ifndef _WIN32
// glibc's converter is an independent table. It differs from ours only in
// its single bytes 0x5C and 0x7E (yen sign and overline), so it checks the
// two-byte codes.
TEST(ShiftJis, TwoByteCodesAgreeWithGlibc) {
  iconv_t converter = iconv_open("UTF-8", "SHIFT_JIS");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  int compared = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF)
      continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char out[8];
      char* in_at = in;
      char* out_at = out;
      size_t in_left = 2, out_left = sizeof out;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
      const bool glibc_ok = iconv(converter, &in_at, &in_left, &out_at, &out_left) !=
                                static_cast<size_t>(-1) && in_left == 0;
      std::string ours;
      const bool ours_ok = decode_shift_jis(std::string(in, 2), &ours) == std::string::npos;
      ASSERT_EQ(ours_ok, glibc_ok) << std::hex << lead << " " << trail;
      if (ours_ok) {
        ASSERT_EQ(ours, std::string(out, out_at)) << std::hex << lead << " " << trail;
      }
      ++compared;
    }
  }
  iconv_close(converter);
  EXPECT_EQ(compared, 60 * 189);
}
#endif

TEST(ShiftJis, DecodesAWholeTextAlikeInItsPlaceOrCopied) {
  // ASCII, characters that keep their length (Greek), and ones that grow,
  // at the start, in the middle and at the end.
  const std::string cases[] = {
      "https://a.example/x",
      "\x83\x9F\x83\xBF",                                // αα: two bytes each way
      "\xB1https://a/\x83\x65\x83\x58\x83\x67\xDF\r\n",  // ｱ...テスト...ﾟ
      "\x88\x9F\x88\x9F\x88\x9F" + std::string(100, 'a') + "\xB1",
      "",
  };
  for (const std::string& bytes : cases) {
    std::string expected;
    ASSERT_EQ(decode_shift_jis(bytes, &expected), std::string::npos);
    for (const size_t capacity : {size_t{0}, 3 * bytes.size()}) {
      std::string text;
      text.reserve(capacity);  // with room, the text is decoded in its place
      text = bytes;
      EXPECT_EQ(decode_shift_jis_whole(&text), std::string::npos);
      EXPECT_EQ(text, expected) << testing::PrintToString(bytes) << " with room " << capacity;
    }
  }
  std::string invalid = "ok\x87\x40";
  EXPECT_EQ(decode_shift_jis_whole(&invalid), 2u);
  EXPECT_EQ(invalid, "ok\x87\x40");
}
