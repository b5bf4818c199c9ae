#include "encoding_error.h"

#include <cstdio>
#include <vector>

#include "advice.h"
#include "console.h"
#include "messages.h"
#include "shift_jis.h"
#include "utf8.h"

namespace {

// The line (from 1) and the column (from 1, in characters) of `offset`,
// with LF, CR LF and a lone CR each ending a line (no byte of a character
// is either). The line's bytes before `offset` are valid Shift_JIS, or
// valid UTF-8 if `before_is_utf8`.
std::vector<std::string> line_and_column(std::string_view bytes, size_t offset,
                                         bool before_is_utf8) {
  size_t line = 1;
  size_t start = 0;
  for (size_t i = 0; i < offset; ++i) {
    const bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (bytes[i] == '\n' || (bytes[i] == '\r' && !crlf)) {
      ++line;
      start = i + 1;
    }
  }
  std::string before;
  if (before_is_utf8)
    before = bytes.substr(start, offset - start);
  else
    decode_shift_jis(bytes.substr(start, offset - start), &before);
  // A byte-order mark is no column that an editor shows.
  size_t column = before.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 0 : 1;
  for (const char c : before)
    column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return {std::to_string(line), std::to_string(column)};
}

// "U+2460".
std::string code_point_name(const std::string& character) {
  size_t pos = 0;
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X",
                static_cast<unsigned>(next_code_point(character, &pos)));
  return name;
}

// At most this many characters go into a mend's command.
constexpr size_t kMostLacking = 64;

// The characters of `bytes` that Shift_JIS lacks, each once, as `found`
// tells what the bytes are: UTF-8, or code page 932.
std::vector<LackingCharacter> lacking_characters(std::string_view bytes,
                                                 const InvalidShiftJis& found) {
  std::vector<LackingCharacter> lacking;
  const auto add = [&lacking](std::string_view code, const std::string& utf8) {
    for (const LackingCharacter& known : lacking) {
      if (known.utf8 == utf8)
        return;
    }
    lacking.push_back({std::string(code), utf8});
  };
  if (found.guess == TextGuess::kUtf8NotInShiftJis) {
    std::string ignored;
    for (size_t pos = found.offset; pos < bytes.size() && lacking.size() < kMostLacking;) {
      const size_t start = pos;
      next_code_point(bytes, &pos);
      const std::string character(bytes.substr(start, pos - start));
      ignored.clear();
      if (encode_shift_jis(character, &ignored) != std::string::npos)
        add(character, character);
    }
  } else if (found.guess == TextGuess::kWindowsOnly) {
    // Each further code that is not Shift_JIS, while it is one Windows adds.
    size_t bad = found.offset;
    for (InvalidShiftJis next = found;
         next.guess == TextGuess::kWindowsOnly && lacking.size() < kMostLacking;) {
      add(bytes.substr(bad, 2), next.character);
      const size_t further = find_invalid_shift_jis(bytes.substr(bad + 2));
      if (further == std::string::npos)
        break;
      bad += 2 + further;
      next = describe_invalid_shift_jis(bytes, bad);
    }
  }
  return lacking;
}

}  // namespace

RunError not_shift_jis(const std::string& what_failed, std::string_view bytes, size_t bad) {
  const InvalidShiftJis found = describe_invalid_shift_jis(bytes, bad);
  const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  std::vector<std::string> args =
      line_and_column(bytes, found.offset, found.guess == TextGuess::kUtf8NotInShiftJis);
  // In TextGuess's order; {3} is the character, or the byte where none is
  // told, and {4} its code point.
  const Message* const kWhy[] = {&Message::kNotShiftJis, &Message::kUtf8WithBom,
                                 &Message::kUtf16,       &Message::kUtf8,
                                 &Message::kNotInShiftJis, &Message::kWindowsOnly};
  if (found.character.empty()) {
    args.push_back(hex_bytes(std::string(1, bytes[bad]), "0x"));
  } else {
    args.push_back(with_visible_controls(found.character));
    args.push_back(code_point_name(found.character));
  }
  return RunError(what_failed, message(*kWhy[static_cast<int>(found.guess)], args),
                  list_mend_step(found, lacking_characters(bytes, found), bom));
}

RunError utf8_line(const std::string& what_failed, std::string_view bytes, size_t at) {
  std::vector<std::string> args = line_and_column(bytes, at, true);
  size_t end = at;
  next_code_point(bytes, &end);
  args.push_back(with_visible_controls(bytes.substr(at, end - at)));
  return RunError(what_failed, message(Message::kUtf8Line, args),
                  message(Message::kRetypeLine, {args[0]}));
}

RunError not_utf8(const std::string& what_failed, std::string_view bytes, size_t bad) {
  std::vector<std::string> args = line_and_column(bytes, bad, true);
  args.push_back(hex_bytes(std::string(1, bytes[bad]), "0x"));
  return RunError(what_failed, message(Message::kNotUtf8, args));
}
