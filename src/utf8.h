// UTF-8, the program's text inside: strict checking and code point steps.
#ifndef ORVANE_UTF8_H_
#define ORVANE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

/// Offset of the first byte that starts no well-formed UTF-8 sequence (no
/// overlong form, surrogate or code point past U+10FFFF), or npos.
size_t find_invalid_utf8(std::string_view text);

/// Appends `code_point` (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string* out, char32_t code_point);

/// Reads the code point at `*pos` of well-formed UTF-8 and moves past it.
char32_t next_code_point(std::string_view text, size_t* pos);

#endif  // ORVANE_UTF8_H_
