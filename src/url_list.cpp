/*
 * Splits a text at its LFs in two passes over the same entry_end(): the constructor counts the
 * entries and checks their length, then next() cuts them out again from a position that the caller
 * keeps.
 */
#include "url_list.h"

#include <cstring>

#include "console.h"
#include "error.h"
#include "file_system.h"
#include "messages.h"

namespace {

// Where the entry that starts at `start` ends: at the next LF, or at the
// end of the text.
size_t entry_end(std::string_view text, size_t start) {
  if (start >= text.size())
    return text.size();
  const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
  return lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
}

}  // namespace

UrlList::UrlList(std::string_view text, const std::string& path) : text_(text) {
  for (size_t start = 0;;) {
    const size_t end = entry_end(text, start);
    ++count_;
    if (end - start > kLongestLine)
      throw RunError(message(Message::kCannotRead, {with_visible_controls(path)}),
                     message(Message::kLineTooLong,
                             {std::to_string(count_), mebibytes(kLongestLine)}));
    // An LF is always followed by one more entry, if an empty one: "a\n" counts as two.
    if (end == text.size())
      break;
    start = end + 1;
  }
}

bool UrlList::next(size_t* position, std::string* entry) const {
  const size_t start = *position;
  // The last entry leaves `*position` at size() + 1; a start equal to size() still gives an empty
  // entry.
  if (start > text_.size())
    return false;
  const size_t end = entry_end(text_, start);
  entry->assign(text_.data() + start, end - start);
  *position = end + 1;
  return true;
}
