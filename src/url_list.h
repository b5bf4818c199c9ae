// The list's entries: the pieces of its text between LFs, unchanged, each
// a view into the text, so that the list is held once. A text without a LF,
// the empty one included, is one entry.
#ifndef ORVANE_URL_LIST_H_
#define ORVANE_URL_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>

/// The longest entry in bytes: no system passes a longer argument.
inline constexpr size_t kLongestLine = size_t{1} << 20;

class UrlList {
 public:
  /// The entries of `text`, which must outlive the list. Throws RunError
  /// for an entry longer than kLongestLine, naming `path`.
  UrlList(std::string_view text, const std::string& path);

  /// How many entries there are.
  size_t size() const { return count_; }

  /// Puts the entry at `*position` (0 for the first) into `*entry` and
  /// moves `*position` on; false once every entry has been given.
  bool next(size_t* position, std::string* entry) const;

 private:
  std::string_view text_;
  size_t count_ = 0;
};

#endif  // ORVANE_URL_LIST_H_
