#include "url_list.h"

#include <cstring>
#include <utility>
#include <vector>

#include "console.h"
#include "error.h"
#include "file_system.h"
#include "messages.h"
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

// The line (from 1) and the column (from 1, in characters) of `offset`,
// all of whose line before it is Shift_JIS.
std::pair<size_t, size_t> line_and_column(const std::string& bytes, size_t offset) {
  size_t line = 1;
  size_t start = 0;
  for (;;) {
    const size_t end = line_end(bytes, start, bytes.size());
    if (end >= offset || end == bytes.size())
      break;
    ++line;
    start = next_line(bytes, end);
  }
  std::string before;
  decode_shift_jis(std::string_view(bytes).substr(start, offset - start), &before);
  size_t column = 1;
  for (const char c : before)
    column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return {line, column};
}

// The report of a list that is not Shift_JIS, its first invalid byte
// sequence at `bad`: where, what it seems to be, and how to mend it.
RunError not_shift_jis(const std::string& what, const std::string& bytes, size_t bad) {
  const InvalidShiftJis found = describe_invalid_shift_jis(bytes, bad);
  const auto [line, column] = line_and_column(bytes, found.offset);
  std::vector<std::string> args = {std::to_string(line), std::to_string(column)};
  switch (found.guess) {
    case TextGuess::kUtf8WithBom:
      return RunError(what, message(Message::kUtf8WithBom, args), message(kRemoveBom));
    case TextGuess::kUtf16:
      return RunError(what, message(Message::kUtf16, args), message(kConvertUtf16));
    case TextGuess::kUtf8:
      args.push_back(found.character);
      return RunError(what, message(Message::kUtf8, args), message(kSaveAsShiftJis));
    case TextGuess::kWindowsOnly:
      args.push_back(found.character);
      return RunError(what, message(Message::kWindowsOnly, args),
                      message(Message::kReplaceWindowsOnly, {found.character}));
    case TextGuess::kUnknown:
      break;
  }
  const char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(bytes[bad]);
  args.push_back(std::string("0x") + kHex[byte >> 4] + kHex[byte & 15]);
  return RunError(what, message(Message::kNotShiftJis, args), message(kSaveAsShiftJis));
}

}  // namespace

UrlList UrlList::read(const std::string& path) {
  const std::string what = message(Message::kCannotRead, {with_visible_controls(path)});
  std::string bytes;
  try {
    bytes = read_file(path, kLargestList);
  } catch (const NotFound&) {
    throw RunError(what, message(Message::kNoSuchFile), message(kMakeList));
  } catch (const RunError& failure) {
    throw RunError(what, failure.why);
  }
  return UrlList(std::move(bytes), path);
}

UrlList::UrlList(std::string bytes, const std::string& path) : bytes_(std::move(bytes)) {
  const std::string what = message(Message::kCannotRead, {with_visible_controls(path)});
  // In Shift_JIS no byte of a two-byte code is CR or LF, so lines can be
  // found in the bytes before they are decoded.
  const size_t bad = find_invalid_shift_jis(bytes_);
  if (bad != std::string::npos)
    throw not_shift_jis(what, bytes_, bad);
  const size_t last_kept = bytes_.find_last_not_of("\r\n");
  end_ = last_kept == std::string::npos ? 0 : last_kept + 1;
  for (size_t start = 0;;) {
    const size_t end = line_end(bytes_, start, end_);
    ++count_;
    if (end - start > kLongestLine)
      throw RunError(what, message(Message::kLineTooLong,
                                   {std::to_string(count_), mebibytes(kLongestLine)}));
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
