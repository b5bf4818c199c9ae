// libFuzzer target for the list reader the batch uses: get_TxtFile_Content's
// text of the bytes in Shift_JIS, walked entry by entry.
//
// Each input is either refused, and then really holds an invalid byte
// sequence or is UTF-8 beyond ASCII (and the report of it is built without
// fault), or gives the text that decoding piece by piece gives, and entries
// that encode back to the input's own bytes once its line ends are LF and
// its trailing LFs are gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "error.h"
#include "get_file_content.h"
#include "shift_jis.h"
#include "url_list.h"
#include "utf8.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // As read from a file, with room to decode in place (see read_file).
  std::string with_room;
  with_room.reserve(size + size / 2 + 1);
  with_room = bytes;
  std::string text;
  try {
    text = text_from_bytes(std::move(with_room), "youtube_url.txt", "shift_jis");
  } catch (const RunError&) {
    if (find_invalid_shift_jis(bytes) == std::string::npos &&
        utf8_line_in(bytes) == std::string::npos)
      std::abort();  // refused a valid list
    return 0;
  }
  // Decoded into a copy of its own, where there is no room.
  if (text_from_bytes(bytes, "youtube_url.txt", "shift_jis") != text)
    std::abort();
  // The whole-text decoder against the one that appends piece by piece.
  std::string appended;
  if (decode_shift_jis(expected_bytes(bytes), &appended) != std::string::npos || appended != text)
    std::abort();
  std::vector<std::string> entries;
  const UrlList list(text, "youtube_url.txt");  // no entry here is near 1 MiB
  std::string entry;
  size_t position = 0;
  while (list.next(&position, &entry))
    entries.push_back(entry);
  if (entries.size() != list.size())
    std::abort();  // counted other entries than it gave
  std::string joined;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0)
      joined.push_back('\n');
    joined += entries[i];
  }
  std::string again;
  if (joined != text || encode_shift_jis(joined, &again) != std::string::npos ||
      again != expected_bytes(bytes))
    std::abort();  // the entries lost or changed something
  return 0;
}
