/*
 * Runs raw bytes through text_from_bytes() and UrlList together, then checks the length limit on
 * UrlList alone. Tables of cases drive both tests, through helpers that turn a list into a vector
 * and a thrown RunError into its text.
 */
#include "url_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "error.h"
#include "get_file_content.h"

namespace {

// The batch's reading: the list's text, then its entries.
std::vector<std::string> entries_of(const std::string& bytes) {
  // Needs a name of its own: the list holds only a view of it.
  const std::string text = text_from_bytes(bytes, "youtube_url.txt", "shift_jis");
  const UrlList list(text, "youtube_url.txt");
  std::vector<std::string> entries;
  std::string entry;
  size_t position = 0;
  while (list.next(&position, &entry))
    entries.push_back(entry);
  // The constructor's count and the walk by next() are separate passes, and must agree.
  EXPECT_EQ(list.size(), entries.size()) << testing::PrintToString(bytes);
  return entries;
}

std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.what();
  }
  // Empty stands for "nothing was thrown", which the case at the limit expects.
  return "";
}

}  // namespace

TEST(UrlList, EveryLineIsOneEntryUnchanged) {
  // CR LF, a lone CR and LF each end a line, and line ends at the very end add no entry:
  // "u1\r\r\nu2" has an empty entry between its two, "\r\n\n\r" is just one empty entry.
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
  for (const auto& c : cases)
    EXPECT_EQ(entries_of(c.bytes), c.entries) << testing::PrintToString(c.bytes);
}

TEST(UrlList, RefusesAnEntryTooLongForAnySystem) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"a\n" + std::string(kLongestLine, 'b') + "\nc", ""},
      {"a\n" + std::string(kLongestLine + 1, 'b') + "\nc",
       "cannot read list: line 2 is longer than 1 MiB"},
      {std::string(kLongestLine + 1, 'b'), "cannot read list: line 1 is longer than 1 MiB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message_of([&] { UrlList(c.text, "list"); }), c.message) << c.message;
}
