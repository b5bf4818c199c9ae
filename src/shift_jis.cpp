#include "shift_jis.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <utility>
#include <vector>

#include "utf8.h"

namespace {

constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFC;

// Row of a CodeTable for a lead byte, or -1 if it leads no code.
int lead_row(unsigned char lead) {
  if (lead >= 0x81 && lead <= 0x9F)
    return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xFC)
    return lead - 0xE0 + (0x9F - 0x81 + 1);
  return -1;
}

// A row of JIS as the generated tables write it: up to 94 cells as UTF-8,
// '.' for an empty cell.
struct JisRow {
  int row;
  const char* cells;
};

#include "shift_jis_table.inc"
#include "windows_only_table.inc"

// Code point by lead row and trail byte (from kTrailFirst), 0 for no code.
using CodeTable = std::array<std::array<uint16_t, kTrailLast - kTrailFirst + 1>, 60>;

// Lays the rows out by their Shift_JIS codes, once, when compiling.
template <size_t N>
constexpr CodeTable code_table(const JisRow (&rows)[N]) {
  CodeTable table{};
  for (const JisRow& row : rows) {
    const char* at = row.cells;
    for (int cell = 0; *at != '\0'; ++cell) {
      const auto byte = static_cast<unsigned char>(*at++);
      if (byte == '.')
        continue;
      // Every character here is in the BMP and above U+007F.
      uint16_t code_point = byte & 0x1F;
      if (byte >= 0xE0)
        code_point = (byte & 0x0F) << 6 | (*at++ & 0x3F);
      code_point = static_cast<uint16_t>(code_point << 6 | (*at++ & 0x3F));
      // Two JIS rows to a lead byte: the odd one on trail bytes 0x40-0x9E
      // (0x7F is none), the even one on 0x9F-0xFC.
      const int trail = row.row % 2 ? 0x40 + cell + (cell >= 0x7F - 0x40) : 0x9F + cell;
      table[(row.row - 1) / 2][trail - kTrailFirst] = code_point;
    }
  }
  return table;
}

constexpr CodeTable kShiftJisTwoByte = code_table(kShiftJisRows);
constexpr CodeTable kWindowsOnly = code_table(kWindowsOnlyRows);

// The code point of the two-byte code at `pos` in `table`, or 0.
char32_t code_at(const CodeTable& table, std::string_view bytes, size_t pos) {
  if (pos + 1 >= bytes.size())
    return 0;
  const int row = lead_row(static_cast<unsigned char>(bytes[pos]));
  const auto trail = static_cast<unsigned char>(bytes[pos + 1]);
  if (row < 0 || trail < kTrailFirst || trail > kTrailLast)
    return 0;
  return table[row][trail - kTrailFirst];
}

// Length of the run of ASCII bytes at the start of `bytes`, read eight
// bytes at a time while it lasts.
size_t ascii_run(std::string_view bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t length = 0;
  uint64_t word;
  while (length + sizeof word <= bytes.size()) {
    std::memcpy(&word, bytes.data() + length, sizeof word);
    if (word & kHighBits)
      break;
    length += sizeof word;
  }
  while (length < bytes.size() && static_cast<unsigned char>(bytes[length]) < 0x80)
    ++length;
  return length;
}

// The character that starts with the non-ASCII byte at `pos`: its code
// point and its length in bytes, or length 0 if no valid sequence starts
// there.
size_t non_ascii_at(std::string_view bytes, size_t pos, char32_t* code_point) {
  const auto byte = static_cast<unsigned char>(bytes[pos]);
  if (byte >= 0xA1 && byte <= 0xDF) {  // half-width katakana
    *code_point = 0xFF61 + (byte - 0xA1);
    return 1;
  }
  *code_point = code_at(kShiftJisTwoByte, bytes, pos);
  return *code_point == 0 ? 0 : 2;
}

// Unicode -> two-byte code, sorted by code point, built once from the table.
const std::vector<std::pair<char32_t, uint16_t>>& two_byte_codes_by_code_point() {
  static const auto* codes = [] {
    auto* sorted = new std::vector<std::pair<char32_t, uint16_t>>;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      const int row = lead_row(static_cast<unsigned char>(lead));
      for (int trail = kTrailFirst; row >= 0 && trail <= kTrailLast; ++trail) {
        const char32_t code_point = kShiftJisTwoByte[row][trail - kTrailFirst];
        if (code_point != 0)
          sorted->emplace_back(code_point, static_cast<uint16_t>(lead << 8 | trail));
      }
    }
    std::sort(sorted->begin(), sorted->end());
    return sorted;
  }();
  return *codes;
}

// The length of the UTF-8 of `bytes` up to its first invalid byte
// sequence, whose offset goes to `*bad` (npos if there is none).
size_t utf8_length(std::string_view bytes, size_t* bad) {
  size_t length = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      const size_t run = ascii_run(bytes.substr(pos));
      pos += run;
      length += run;
      continue;
    }
    char32_t code_point;
    const size_t bytes_read = non_ascii_at(bytes, pos, &code_point);
    if (bytes_read == 0) {
      *bad = pos;
      return length;
    }
    pos += bytes_read;
    length += code_point < 0x800 ? 2 : 3;
  }
  *bad = std::string_view::npos;
  return length;
}

// Writes the UTF-8 of `bytes`, all of it valid, at `out` and returns where
// it ends. `out` may be `bytes.data()` itself when no character of `bytes`
// grows, for then every character is written where it was read.
char* write_utf8(std::string_view bytes, char* out) {
  const size_t size = bytes.size();
  size_t pos = 0;
  while (pos < size) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      // Runs of ASCII, the bulk of a list of URLs, are copied as they are.
      const size_t run = ascii_run(bytes.substr(pos));
      if (out != bytes.data() + pos)
        std::memmove(out, bytes.data() + pos, run);
      out += run;
      pos += run;
      continue;
    }
    char32_t code_point = 0;
    pos += non_ascii_at(bytes, pos, &code_point);
    // Every code point here is in the BMP and above U+007F.
    if (code_point < 0x800) {
      *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    } else {
      *out++ = static_cast<char>(0xE0 | (code_point >> 12));
      *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

}  // namespace

size_t decode_shift_jis(std::string_view bytes, std::string* utf8) {
  size_t bad;
  const size_t length = utf8_length(bytes, &bad);
  const size_t start = utf8->size();
  utf8->resize(start + length);
  write_utf8(bytes.substr(0, bad), utf8->data() + start);
  return bad;
}

size_t decode_shift_jis_whole(std::string* text) {
  size_t bad;
  const size_t length = utf8_length(*text, &bad);
  if (bad != std::string::npos)
    return bad;
  // No character grows when the lengths agree: then the text is decoded
  // where it lies, and a list of URLs, all ASCII, is not copied at all.
  const size_t size = text->size();
  if (length == size) {
    write_utf8(*text, text->data());
    return bad;
  }
  // Where the string has room, the bytes move to its end and are decoded
  // forward to its start: the writing never passes the reading, for no
  // character shrinks.
  if (length <= text->capacity()) {
    text->resize(length);
    char* const data = text->data();
    std::memmove(data + length - size, data, size);
    write_utf8(std::string_view(data + length - size, size), data);
    return bad;
  }
  std::string utf8(length, '\0');
  write_utf8(*text, utf8.data());
  *text = std::move(utf8);
  return bad;
}

size_t find_invalid_shift_jis(std::string_view bytes) {
  size_t bad;
  utf8_length(bytes, &bad);
  return bad;
}

size_t encode_shift_jis(std::string_view utf8, std::string* bytes) {
  const auto& codes = two_byte_codes_by_code_point();
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t code_point = next_code_point(utf8, &pos);
    if (code_point < 0x80) {
      bytes->push_back(static_cast<char>(code_point));
      continue;
    }
    if (code_point >= 0xFF61 && code_point <= 0xFF9F) {
      bytes->push_back(static_cast<char>(0xA1 + (code_point - 0xFF61)));
      continue;
    }
    const auto found = std::lower_bound(codes.begin(), codes.end(),
                                        std::make_pair(code_point, uint16_t{0}));
    if (found == codes.end() || found->first != code_point)
      return start;
    bytes->push_back(static_cast<char>(found->second >> 8));
    bytes->push_back(static_cast<char>(found->second & 0xFF));
  }
  return std::string_view::npos;
}

InvalidShiftJis describe_invalid_shift_jis(std::string_view bytes, size_t bad) {
  InvalidShiftJis found;
  found.offset = bad;
  const bool utf8_bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const std::string_view after_bom = bytes.substr(utf8_bom ? 3 : 0);
  if (find_invalid_utf8(after_bom) == std::string_view::npos) {
    // UTF-8 that no conversion can keep whole comes first: converted, it
    // would fail or lose that character.
    std::string ignored;
    for (size_t pos = 0; pos < after_bom.size();) {
      const size_t start = pos;
      next_code_point(after_bom, &pos);
      const std::string_view character = after_bom.substr(start, pos - start);
      ignored.clear();
      if (encode_shift_jis(character, &ignored) != std::string_view::npos) {
        found.guess = TextGuess::kUtf8NotInShiftJis;
        found.offset = start + (bytes.size() - after_bom.size());
        found.character = std::string(character);
        return found;
      }
    }
  }
  // UTF-16 without a mark still shows itself by its NULs: one in every
  // two bytes of ASCII text.
  const std::string_view head = bytes.substr(0, 1024);
  const size_t nuls = static_cast<size_t>(std::count(head.begin(), head.end(), '\0'));
  const bool utf16 = head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF" ||
                     (head.size() >= 4 && nuls * 4 >= head.size());
  if (utf8_bom || utf16) {
    found.guess = utf8_bom ? TextGuess::kUtf8WithBom : TextGuess::kUtf16;
    found.offset = 0;
    return found;
  }
  if (find_invalid_utf8(bytes) == std::string_view::npos) {
    // Shift_JIS may have read the first characters of UTF-8 as something
    // else: the fault is where the text leaves ASCII.
    found.guess = TextGuess::kUtf8;
    found.offset = ascii_run(bytes);
    size_t end = found.offset;
    next_code_point(bytes, &end);
    found.character = std::string(bytes.substr(found.offset, end - found.offset));
    return found;
  }
  if (const char32_t code_point = code_at(kWindowsOnly, bytes, bad)) {
    found.guess = TextGuess::kWindowsOnly;
    append_utf8(&found.character, code_point);
  }
  return found;
}
