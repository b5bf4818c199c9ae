// The report of a text file whose bytes are not in the encoding it is read
// in: where the fault is, what the bytes seem to be, and what to do.
#ifndef ORVANE_ENCODING_ERROR_H_
#define ORVANE_ENCODING_ERROR_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "error.h"

/// `bytes` read as Shift_JIS fail at `bad`: the fault's line and column (in
/// characters), what the bytes seem to be, and a mend that works pasted,
/// converting only an encoding told for sure, and writing each character
/// Shift_JIS lacks as the URL's %XX.
RunError not_shift_jis(const std::string& what_failed, std::string_view bytes, size_t bad);

/// `bytes`, not all UTF-8, hold a UTF-8 line leaving ASCII at `at`: its
/// line, column and character, to be typed again.
RunError utf8_line(const std::string& what_failed, std::string_view bytes, size_t at);

/// `bytes` read as UTF-8 fail at `bad`: the byte, its line and its column.
RunError not_utf8(const std::string& what_failed, std::string_view bytes, size_t bad);

#endif  // ORVANE_ENCODING_ERROR_H_
