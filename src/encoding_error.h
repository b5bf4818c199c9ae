// The report of a text file whose bytes are not in the encoding it is read
// in: where the fault is, what the bytes seem to be, and what to do.
#ifndef ORVANE_ENCODING_ERROR_H_
#define ORVANE_ENCODING_ERROR_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "error.h"

/// `bytes` read as Shift_JIS fail at `bad`, the offset of their first
/// invalid byte sequence. The report gives the line and the column (in
/// characters) of the fault, what the bytes seem to be, and a mend that
/// works when pasted (see advice.h): a conversion only for an encoding told
/// for sure, with each character Shift_JIS lacks written as the URL's %XX.
RunError not_shift_jis(const std::string& what_failed, std::string_view bytes, size_t bad);

/// `bytes`, not all of them UTF-8, hold a line in UTF-8 whose first byte
/// beyond ASCII is at `at`: its line, column and character, and that the
/// line is to be typed again.
RunError utf8_line(const std::string& what_failed, std::string_view bytes, size_t at);

/// `bytes` read as UTF-8 fail at `bad`: the byte, its line and its column.
RunError not_utf8(const std::string& what_failed, std::string_view bytes, size_t bad);

#endif  // ORVANE_ENCODING_ERROR_H_
