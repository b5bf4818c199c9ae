// libFuzzer target for the list reader: bytes -> strict Shift_JIS ->
// line ends -> trailing line feeds -> entries.
//
// Each input is either refused, and then really holds an invalid byte
// sequence, or gives entries that encode back to the input's own bytes
// once its line ends are LF and its trailing LFs are gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "error.h"
#include "get_file_content.h"
#include "orvane.h"
#include "shift_jis.h"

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
  std::string text;
  try {
    text = text_from_bytes(bytes, "youtube_url.txt", "shift_jis");
  } catch (const RunError&) {
    std::string ignored;
    if (decode_shift_jis(bytes, &ignored) == std::string::npos)
      std::abort();  // refused a valid list
    return 0;
  }
  std::string joined;
  const std::vector<std::string_view> entries = split_lines(text);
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
