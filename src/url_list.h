// The list's entries: the pieces of its text between LFs, each one a view
// into the text, so that the list is held once, as get_TxtFile_Content
// read it, whatever its lines are like.
//
// Each piece is one entry, taken unchanged; a text without a LF, the empty
// one included, is one entry.
#ifndef ORVANE_URL_LIST_H_
#define ORVANE_URL_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>

/// The longest entry, in bytes of UTF-8. A longer one could reach no
/// engine: no system passes an argument of that size.
inline constexpr size_t kLongestLine = size_t{1} << 20;

class UrlList {
 public:
  /// The entries of `text`, which must outlive the list. Throws RunError
  /// ("cannot read PATH: line N is longer than 1 MiB") for an entry
  /// longer than kLongestLine; `path` only names the list in it.
  UrlList(std::string_view text, const std::string& path);

  /// How many entries there are.
  size_t size() const { return count_; }

  /// Puts the entry at `*position` (0 for the first) into `*entry`, moves
  /// `*position` to the next one and returns true; returns false once
  /// every entry has been given. One string serves the whole walk.
  bool next(size_t* position, std::string* entry) const;

 private:
  std::string_view text_;
  size_t count_ = 0;
};

#endif  // ORVANE_URL_LIST_H_
