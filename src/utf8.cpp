#include "utf8.h"

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at `pos`, or 0 if there is none.
size_t sequence_length(std::string_view text, size_t pos) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const size_t left = text.size() - pos;
  const unsigned char lead = at(0);
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return left >= 2 && is_continuation(at(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !is_continuation(at(1)) || !is_continuation(at(2)))
      return 0;
    if (lead == 0xE0 && at(1) < 0xA0)  // overlong
      return 0;
    if (lead == 0xED && at(1) >= 0xA0)  // surrogate
      return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !is_continuation(at(1)) || !is_continuation(at(2)) ||
        !is_continuation(at(3)))
      return 0;
    if (lead == 0xF0 && at(1) < 0x90)  // overlong
      return 0;
    if (lead == 0xF4 && at(1) >= 0x90)  // past U+10FFFF
      return 0;
    return 4;
  }
  return 0;
}

}  // namespace

size_t find_invalid_utf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t length = sequence_length(text, pos);
    if (length == 0)
      return pos;
    pos += length;
  }
  return std::string_view::npos;
}

void append_utf8(std::string* out, char32_t code_point) {
  const auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (code_point < 0x80) {
    out->push_back(byte(code_point));
  } else if (code_point < 0x800) {
    out->push_back(byte(0xC0 | (code_point >> 6)));
    out->push_back(byte(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(byte(0xE0 | (code_point >> 12)));
    out->push_back(byte(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(byte(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(byte(0xF0 | (code_point >> 18)));
    out->push_back(byte(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(byte(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(byte(0x80 | (code_point & 0x3F)));
  }
}

char32_t next_code_point(std::string_view text, size_t* pos) {
  const auto at = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[*pos + i]));
  };
  const char32_t lead = at(0);
  char32_t code_point;
  if (lead < 0x80) {
    code_point = lead;
    *pos += 1;
  } else if (lead < 0xE0) {
    code_point = ((lead & 0x1F) << 6) | (at(1) & 0x3F);
    *pos += 2;
  } else if (lead < 0xF0) {
    code_point = ((lead & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    *pos += 3;
  } else {
    code_point = ((lead & 0x07) << 18) | ((at(1) & 0x3F) << 12) |
                 ((at(2) & 0x3F) << 6) | (at(3) & 0x3F);
    *pos += 4;
  }
  return code_point;
}
