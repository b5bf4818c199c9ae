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
