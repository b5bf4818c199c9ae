#include "url_list.h"

#include <gtest/gtest.h>

#include "error.h"
#include "file_system.h"
#include "temp_folder.h"

namespace {

std::vector<std::string> entries_of(const UrlList& list) {
  std::vector<std::string> entries;
  std::string entry;
  size_t position = 0;
  while (list.next(&position, &entry))
    entries.push_back(entry);
  return entries;
}

std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.what();
  }
  return "";
}

}  // namespace

TEST(UrlList, EveryLineIsOneEntryUnchanged) {
  const struct {
    std::string bytes;
    std::vector<std::string> entries;
  } cases[] = {
      {"u1\r\nu2\r\n\r\n\r\n", {"u1", "u2"}},
      {"u1\ru2\n", {"u1", "u2"}},
      {"u1\r\r\nu2", {"u1", "", "u2"}},
      {"", {""}},
      {"\r\n\n\r", {""}},
      {"\n\nu1", {"", "", "u1"}},
      {"u1\n\nu2", {"u1", "", "u2"}},
      {"  u1\t\n   \n", {"  u1\t", "   "}},
      {"http://x/~a\\b", {"http://x/~a\\b"}},
      {"http://x/\x83\x65\x83\x58\x83\x67\xB1\r\n\x81\x5F", {"http://x/テストｱ", "＼"}},
  };
  for (const auto& c : cases) {
    const UrlList list(c.bytes, "youtube_url.txt");
    EXPECT_EQ(entries_of(list), c.entries) << testing::PrintToString(c.bytes);
    EXPECT_EQ(list.size(), c.entries.size()) << testing::PrintToString(c.bytes);
  }
}

TEST(UrlList, RefusesAnInvalidListWhole) {
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"ok\n\x80", "cannot read list: line 2, column 1: byte 0x80 is not Shift_JIS"},
      {"a\n" + std::string(kLongestLine, 'b') + "\nc", ""},
      {"a\n" + std::string(kLongestLine + 1, 'b') + "\nc",
       "cannot read list: line 2 is longer than 1 MiB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { UrlList(c.bytes, "list"); }), c.message)
        << testing::PrintToString(c.bytes.substr(0, 16));
  }
}

#ifndef _WIN32
TEST(UrlList, RefusesAListLargerThanTheLimitBeforeReadingIt) {
  TempFolder folder;
  // Sparse: its size says it all, and nothing of it need be read.
  const std::string big = folder / "big.txt";
  write_file(big, "", false);
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kLargestList + 1)), 0);
  EXPECT_EQ(message_of([&] { UrlList::read(big); }),
            "cannot read " + big + ": larger than 128 MiB");
}
#endif
