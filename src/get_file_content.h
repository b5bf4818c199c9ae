// Whole text files in a named encoding: read, written, created empty.
//
// This is the module's interface, used by the list reader's fuzzer and by
// its tests; the batch itself reads youtube_url.txt through UrlList
// (url_list.h).
//
// Encodings: "UTF-8" (also "utf8", "utf-8") and "shift_jis" (also
// "shift-jis", "sjis"), any case; both strict, so one invalid byte sequence
// or one character the encoding lacks fails the whole call. Errors are
// thrown as RunError; nothing here catches anything.
#ifndef ORVANE_GET_FILE_CONTENT_H_
#define ORVANE_GET_FILE_CONTENT_H_

#include <string>

/// The file's text as UTF-8, with CR LF and lone CR read as LF and every LF
/// at the very end removed (nothing else is trimmed). A UTF-8 byte-order
/// mark is kept as U+FEFF; in Shift_JIS it is invalid.
std::string get_TxtFile_Content(const std::string& fold_FullPass,
                                const std::string& encod = "UTF-8");

/// What get_TxtFile_Content makes of a file's `bytes`: decoded, line ends
/// translated, trailing LFs removed. `fold_FullPass` only names the file in
/// an error.
std::string text_from_bytes(const std::string& bytes, const std::string& fold_FullPass,
                            const std::string& encod);

/// Writes `writeStr` and one line end, every LF stored as the platform's
/// line end. `set_mode` "w" creates or empties the file first, "a" appends.
void set_TxtFile_Content(const std::string& fold_FullPass, const std::string& writeStr,
                         const std::string& encod = "UTF-8",
                         const std::string& set_mode = "w");

/// Creates an empty file, or empties the one that is there.
void set_TxtNewFile_Create(const std::string& fold_FullPass);

#endif  // ORVANE_GET_FILE_CONTENT_H_
