// The list file, youtube_url.txt, as the batch reads it: read whole and
// checked before anything is made, then walked entry by entry, each one
// decoded only when it is reached, so that memory stays near the file's own
// size whatever its lines are like.
//
// An entry is one line of Shift_JIS text, taken unchanged: LF, CR LF and a
// lone CR each end a line; the line ends at the very end of the file give no
// entries; a file that holds nothing else gives one empty entry.
#ifndef ORVANE_URL_LIST_H_
#define ORVANE_URL_LIST_H_

#include <cstddef>
#include <string>

/// The largest list read, and the longest line in it. A longer line could
/// reach no engine: no system passes an argument of that size.
inline constexpr size_t kLargestList = size_t{128} << 20;
inline constexpr size_t kLongestLine = size_t{1} << 20;

class UrlList {
 public:
  /// Reads and checks the list at `path`. Throws RunError ("cannot read
  /// PATH: why", in the user's language, with what to do where that is
  /// known) for a file that is missing, unreadable or larger than
  /// kLargestList, holds an invalid byte sequence (its line and column, and
  /// what the text seems to be), or a line longer than kLongestLine.
  static UrlList read(const std::string& path);

  /// The same, from the file's bytes; `path` only names it in an error.
  UrlList(std::string bytes, const std::string& path);

  /// How many entries there are.
  size_t size() const { return count_; }

  /// Decodes the entry at `*position` (0 for the first) into `*entry` as
  /// UTF-8, moves `*position` to the next one and returns true; returns
  /// false once every entry has been given.
  bool next(size_t* position, std::string* entry) const;

 private:
  std::string bytes_;
  size_t end_ = 0;    // where the line ends at the end of the file begin
  size_t count_ = 0;
};

#endif  // ORVANE_URL_LIST_H_
