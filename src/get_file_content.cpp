#include "get_file_content.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "console.h"
#include "encoding_error.h"
#include "error.h"
#include "file_system.h"
#include "messages.h"
#include "shift_jis.h"
#include "utf8.h"

namespace {

enum class Encoding { kUtf8, kShiftJis };

Encoding encoding_named(const std::string& name) {
  std::string key = name;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (key == "utf-8" || key == "utf8")
    return Encoding::kUtf8;
  if (key == "shift_jis" || key == "shift-jis" || key == "sjis")
    return Encoding::kShiftJis;
  throw RunError(message(Message::kUnknownEncoding), with_visible_controls(name));
}

// Whether `line` is UTF-8 rather than Shift_JIS; two-byte sequences alone
// are half-width katakana (ﾆｺ is C6 BA). The rule's figures: docs/environment.md.
bool is_utf8_line(std::string_view line) {
  if (find_invalid_utf8(line) != std::string_view::npos)
    return false;
  const bool shift_jis = find_invalid_shift_jis(line) == std::string_view::npos;
  const auto letter = [&](size_t i) {
    return i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]));
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x80 && (!shift_jis || c >= 0xE0 ||
                      (c >= 0xC0 && ((i > 0 && letter(i - 1)) || letter(i + 2)))))
      return true;
  }
  return false;
}

// The text of `bytes` in `encoding` as UTF-8, decoded in their place. A
// line in UTF-8 is never read as Shift_JIS, even where it would decode: its
// Japanese would come out as other characters (猫 as 迪ｫ).
std::string decode(std::string bytes, Encoding encoding, const std::string& path) {
  const std::string what = message(Message::kCannotRead, {with_visible_controls(path)});
  if (encoding == Encoding::kUtf8) {
    const size_t bad = find_invalid_utf8(bytes);
    if (bad != std::string::npos)
      throw not_utf8(what, bytes, bad);
    return bytes;
  }
  size_t bad = utf8_line_in(bytes);
  // A UTF-8 line among lines that are not: the one line to type again.
  const size_t bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (bad != std::string::npos &&
      find_invalid_utf8(std::string_view(bytes).substr(bom)) != std::string::npos)
    throw utf8_line(what, bytes, bad);
  if (bad == std::string::npos && (bad = decode_shift_jis_whole(&bytes)) == std::string::npos)
    return bytes;
  throw not_shift_jis(what, bytes, bad);
}

std::string encode(const std::string& text, Encoding encoding, const std::string& path) {
  std::string bytes = text;
  size_t bad = find_invalid_utf8(text);
  if (bad == std::string::npos && encoding == Encoding::kShiftJis)
    bad = encode_shift_jis(text, &(bytes = ""));
  if (bad != std::string::npos)
    throw RunError(message(Message::kCannotWrite, {with_visible_controls(path)}),
                   message(Message::kCannotEncode, {std::to_string(bad)}));
  return bytes;
}

// CR LF and a lone CR each become LF, in place.
void translate_line_ends(std::string* text) {
  char* const data = text->data();
  size_t out = 0;
  for (size_t in = 0; in < text->size(); ++in) {
    const char c = data[in];
    data[out++] = c == '\r' ? '\n' : c;
    in += c == '\r' && in + 1 < text->size() && data[in + 1] == '\n';
  }
  text->resize(out);
}

std::string with_platform_line_ends(const std::string& text) {
  std::string out;
  for (const char c : text)
    out += c == '\n' ? std::string(kLineEnd) : std::string(1, c);
  return out;
}

// Decoded, line ends translated, trailing LFs removed.
std::string text_of(std::string bytes, Encoding encoding, const std::string& path) {
  std::string text = decode(std::move(bytes), encoding, path);
  translate_line_ends(&text);
  const size_t last_kept = text.find_last_not_of('\n');
  text.resize(last_kept == std::string::npos ? 0 : last_kept + 1);
  return text;
}

}  // namespace

size_t utf8_line_in(std::string_view bytes) {
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find_first_of("\r\n", start);
    end = end == std::string_view::npos ? bytes.size() : end;
    if (is_utf8_line(bytes.substr(start, end - start))) {
      while (static_cast<unsigned char>(bytes[start]) < 0x80)
        ++start;
      return start;
    }
    start = end + 1;
  }
  return std::string_view::npos;
}

std::string text_from_bytes(std::string bytes, const std::string& fold_FullPass,
                            const std::string& encod) {
  return text_of(std::move(bytes), encoding_named(encod), fold_FullPass);
}

std::string get_TxtFile_Content(const std::string& fold_FullPass, const std::string& encod) {
  const Encoding encoding = encoding_named(encod);  // an unknown name fails before reading
  const std::string what = message(Message::kCannotRead, {with_visible_controls(fold_FullPass)});
  std::string bytes;
  try {
    // Room for the UTF-8 of Shift_JIS text to grow in place: up to half
    // again, as in a text of kanji only.
    bytes = read_file(fold_FullPass, kLargestTextFile, encoding == Encoding::kShiftJis ? 50 : 0);
  } catch (const NotFound&) {
    throw NotFound(what, message(Message::kNoSuchFile));
  } catch (const RunError& failure) {
    throw RunError(what, failure.why);
  }
  return text_of(std::move(bytes), encoding, fold_FullPass);
}

void set_TxtFile_Content(const std::string& fold_FullPass, const std::string& writeStr,
                         const std::string& encod, const std::string& set_mode) {
  const Encoding encoding = encoding_named(encod);
  if (set_mode != "w" && set_mode != "a")
    throw RunError(message(Message::kUnknownOpenMode), with_visible_controls(set_mode));
  const std::string bytes =
      encode(with_platform_line_ends(writeStr + "\n"), encoding, fold_FullPass);
  write_file(fold_FullPass, bytes, set_mode == "a");
}

void set_TxtNewFile_Create(const std::string& fold_FullPass) {
  write_file(fold_FullPass, "", false);
}
