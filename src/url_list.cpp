#include "url_list.h"

#include <cstring>
#include <utility>

#include "error.h"
#include "file_system.h"
#include "shift_jis.h"

namespace {

// Where the line that starts at `start` ends: at its CR or LF, or at `end`.
size_t line_end(const std::string& bytes, size_t start, size_t end) {
  const char* const data = bytes.data();
  const void* lf = std::memchr(data + start, '\n', end - start);
  const size_t lf_at = lf ? static_cast<const char*>(lf) - data : end;
  const void* cr = std::memchr(data + start, '\r', lf_at - start);
  return cr ? static_cast<const char*>(cr) - data : lf_at;
}

// The start of the line after the one that ends at `end_of_line`.
size_t next_line(const std::string& bytes, size_t end_of_line) {
  const bool crlf = bytes[end_of_line] == '\r' && end_of_line + 1 < bytes.size() &&
                    bytes[end_of_line + 1] == '\n';
  return end_of_line + (crlf ? 2 : 1);
}

}  // namespace

UrlList UrlList::read(const std::string& path) {
  return UrlList(read_file(path, kLargestList), path);
}

UrlList::UrlList(std::string bytes, const std::string& path) : bytes_(std::move(bytes)) {
  const std::string what = "cannot read " + path;
  // In Shift_JIS no byte of a two-byte code is CR or LF, so lines can be
  // found in the bytes before they are decoded.
  const size_t bad = find_invalid_shift_jis(bytes_);
  if (bad != std::string::npos)
    throw RunError(what, "invalid Shift_JIS byte sequence at byte offset " + std::to_string(bad));
  const size_t last_kept = bytes_.find_last_not_of("\r\n");
  end_ = last_kept == std::string::npos ? 0 : last_kept + 1;
  for (size_t start = 0;;) {
    const size_t end = line_end(bytes_, start, end_);
    ++count_;
    if (end - start > kLongestLine)
      throw RunError(what, "line " + std::to_string(count_) + " is longer than " +
                               mebibytes(kLongestLine));
    if (end == end_)
      break;
    start = next_line(bytes_, end);
  }
}

bool UrlList::next(size_t* position, std::string* entry) const {
  const size_t start = *position;
  if (start > end_)
    return false;
  const size_t end = line_end(bytes_, start, end_);
  entry->clear();
  decode_shift_jis(std::string_view(bytes_).substr(start, end - start), entry);
  *position = end == end_ ? end_ + 1 : next_line(bytes_, end);
  return true;
}
