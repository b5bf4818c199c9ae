// Whole text files in a named encoding: read, written, created empty.
//
// The batch reads youtube_url.txt with get_TxtFile_Content(path,
// "shift_jis") and takes its entries from the text (url_list.h).
//
// Encodings: "UTF-8" (also "utf8", "utf-8") and "shift_jis" (also
// "shift-jis", "sjis"), any case; both strict, so one invalid byte sequence
// or one character the encoding lacks fails the whole call. A Shift_JIS
// read also refuses a line in UTF-8 (utf8_line_in()), though much of it
// decodes as Shift_JIS too: as other characters. Errors are thrown as
// RunError, none kept back.
#ifndef ORVANE_GET_FILE_CONTENT_H_
#define ORVANE_GET_FILE_CONTENT_H_

#include <cstddef>
#include <string>
#include <string_view>

/// The largest file read: the whole of it is held in memory.
inline constexpr size_t kLargestTextFile = size_t{128} << 20;

/// The file's text as UTF-8, with CR LF and lone CR read as LF and every LF
/// at the very end removed (nothing else is trimmed). A UTF-8 byte-order
/// mark is kept as U+FEFF; in Shift_JIS it is invalid. Memory stays at
/// about one copy of the text, unless a Shift_JIS file's UTF-8 is more than
/// half again as long as its bytes (half-width katakana): then both are
/// held for a moment.
///
/// Errors say "cannot read PATH" (NotFound for a missing file) and why: a
/// file larger than kLargestTextFile, or an invalid byte sequence with its
/// line, column and kind (see encoding_error.h).
std::string get_TxtFile_Content(const std::string& fold_FullPass,
                                const std::string& encod = "UTF-8");

/// Where the first line of `bytes` that is UTF-8 rather than Shift_JIS
/// leaves ASCII, or npos if none is: a line of well-formed UTF-8 beyond
/// ASCII that Shift_JIS cannot read, or that holds a character of three
/// bytes or more, or an accented letter beside an ASCII one.
size_t utf8_line_in(std::string_view bytes);

/// What get_TxtFile_Content makes of a file's `bytes`: decoded, line ends
/// translated, trailing LFs removed. `fold_FullPass` only names the file in
/// an error.
std::string text_from_bytes(std::string bytes, const std::string& fold_FullPass,
                            const std::string& encod);

/// Writes `writeStr` and one line end, every LF stored as the platform's
/// line end. `set_mode` "w" creates or empties the file first, "a" appends.
void set_TxtFile_Content(const std::string& fold_FullPass, const std::string& writeStr,
                         const std::string& encod = "UTF-8",
                         const std::string& set_mode = "w");

/// Creates an empty file, or empties the one that is there.
void set_TxtNewFile_Create(const std::string& fold_FullPass);

#endif  // ORVANE_GET_FILE_CONTENT_H_
