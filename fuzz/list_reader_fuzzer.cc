// libFuzzer target for the list reader, walked entry by entry as the batch
// walks it.
//
// Each input is either refused, and then really holds an invalid byte
// sequence (or an overlong line), or gives exactly the entries that the
// whole-text reader gives (get_TxtFile_Content's text split at every LF),
// and those encode back to the input's own bytes once its line ends are LF
// and its trailing LFs are gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "error.h"
#include "get_file_content.h"
#include "shift_jis.h"
#include "url_list.h"

namespace {

// The byte-level form of what the reader should keep. In Shift_JIS no
// second byte is CR or LF, so bytes and text agree on line ends.
std::string expected_bytes(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
        ++i;
    } else {
      out.push_back(bytes[i]);
    }
  }
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

std::vector<std::string> split_at_line_feeds(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos)
      return pieces;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> entries;
  try {
    const UrlList list(bytes, "youtube_url.txt");
    std::string entry;
    size_t position = 0;
    while (list.next(&position, &entry))
      entries.push_back(entry);
    if (entries.size() != list.size())
      std::abort();  // counted other entries than it gave
  } catch (const RunError&) {
    if (find_invalid_shift_jis(bytes) == std::string::npos)
      std::abort();  // refused a valid list (no line here is near 1 MiB)
    return 0;
  }
  const std::string text = text_from_bytes(bytes, "youtube_url.txt", "shift_jis");
  if (entries != split_at_line_feeds(text))
    std::abort();  // the walk and the whole-text reader disagree
  std::string joined;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0)
      joined.push_back('\n');
    joined += entries[i];
  }
  std::string again;
  if (encode_shift_jis(joined, &again) != std::string::npos || again != expected_bytes(bytes))
    std::abort();  // the entries lost or changed something
  return 0;
}
