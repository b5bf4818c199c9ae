// Whole text files in a named encoding, "UTF-8" ("utf8", "utf-8") or
// "shift_jis" ("shift-jis", "sjis"), any case: read, written, created
// empty. Both are strict: one invalid sequence or character the encoding
// lacks fails the whole call, with RunError. A Shift_JIS read also refuses
// a line in UTF-8 (utf8_line_in()), much of which would decode, garbled.
#ifndef ORVANE_GET_FILE_CONTENT_H_
#define ORVANE_GET_FILE_CONTENT_H_

#include <cstddef>
#include <string>
#include <string_view>

/// The largest file read: the whole of it is held in memory.
inline constexpr size_t kLargestTextFile = size_t{128} << 20;

/// The file's text as UTF-8, CR LF and lone CR read as LF, the LFs at the
/// very end removed. A UTF-8 byte-order mark stays as U+FEFF. Memory stays
/// at about one copy of the text (two for a moment where Shift_JIS grows by
/// more than half, as half-width katakana do). Errors say "cannot read
/// PATH" (NotFound where it is missing) and why (see encoding_error.h).
std::string get_TxtFile_Content(const std::string& fold_FullPass,
                                const std::string& encod = "UTF-8");

/// Where the first line of `bytes` that is UTF-8 rather than Shift_JIS
/// leaves ASCII, or npos if none is (the rule: docs/environment.md).
size_t utf8_line_in(std::string_view bytes);

/// What get_TxtFile_Content makes of a file's `bytes`; `fold_FullPass`
/// only names it in an error.
std::string text_from_bytes(std::string bytes, const std::string& fold_FullPass,
                            const std::string& encod);

/// Writes `writeStr` and a line end, each LF as the platform's line end,
/// after emptying the file ("w") or after its end ("a").
void set_TxtFile_Content(const std::string& fold_FullPass, const std::string& writeStr,
                         const std::string& encod = "UTF-8",
                         const std::string& set_mode = "w");

/// Creates an empty file, or empties the one that is there.
void set_TxtNewFile_Create(const std::string& fold_FullPass);

#endif  // ORVANE_GET_FILE_CONTENT_H_
