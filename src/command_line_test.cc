/*
 * Checks the quoting in two ways: a table of exact results, run on every platform, and on Windows
 * a round trip through the system's own parser. The table pins the bytes that are written; the
 * round trip shows that they still mean the original arguments when several follow each other on
 * one line.
 */
#include "command_line.h"

#include <gtest/gtest.h>

TEST(QuoteWindowsArgument, WritesWhatTheCommandLineParserReadsBack) {
  const struct {
    std::string arg;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"best", "best"},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"x\"y", "x\\\"y"},
      {"c:\\path\\", "c:\\path\\"},            // no quotes: backslashes stay as they are
      {"c:\\my path\\", "\"c:\\my path\\\\\""}, // before the closing quote: doubled
      {"a\\\\\"b", "a\\\\\\\\\\\"b"},           // 2 backslashes + quote: 5 + quote
      {"%PATH%^&|<>", "%PATH%^&|<>"},          // no meaning to the parser
      {"https://a.example/watch?v=1&t=2", "https://a.example/watch?v=1&t=2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;
}

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "wide_text_win.h"

TEST(QuoteWindowsArgument, RoundTripsThroughCommandLineToArgvW) {
  const std::vector<std::string> hostile = {
      "", " ", "\t", "a b", "\"", "\"\"", "a\"b c", "\\", "\\\\", "a\\", "a b\\", "a b\\\\",
      "\\\"", "a\\\\\"b", "%PATH%", "^&|<>()!", "c:\\dir with space\\", "テスト ﾃｽﾄ",
      "--exec rm -rf ~", "'single' \"double\"",
  };
  // The parser reads the first word by rules of its own, so a plain program name stands there and
  // the arguments under test begin at index 1.
  std::string line = "program.exe";
  for (const std::string& arg : hostile)
    line += " " + quote_windows_argument(arg);
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(widen(line).c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  // An argument that was split or merged changes the count; stopping here keeps the loop from
  // indexing past the end.
  ASSERT_EQ(count, static_cast<int>(hostile.size()) + 1);
  for (size_t i = 0; i < hostile.size(); ++i)
    EXPECT_EQ(narrow(parsed[i + 1]), hostile[i]) << line;
  LocalFree(parsed);
}
#endif
