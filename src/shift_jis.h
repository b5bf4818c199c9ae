// Shift_JIS over JIS X 0208, strict both ways, to and from UTF-8.
//
// Single bytes 0x00-0x7F are ASCII (0x5C is the backslash, 0x7E the tilde)
// and 0xA1-0xDF the half-width katakana. Two-byte codes are those JIS X 0208
// assigns; the additions of Windows code page 932 are not Shift_JIS here.
#ifndef ORVANE_SHIFT_JIS_H_
#define ORVANE_SHIFT_JIS_H_

#include <cstddef>
#include <string>
#include <string_view>

/// Decodes `bytes` into UTF-8 appended to `*utf8`. Returns npos on success,
/// else the offset of the first invalid byte sequence (then `*utf8` holds
/// only what came before it).
size_t decode_shift_jis(std::string_view bytes, std::string* utf8);

/// Decodes the Shift_JIS `*text` into UTF-8 in its place. Returns npos on
/// success, else the offset of the first invalid byte sequence (then
/// `*text` is left as it was). Memory stays at one copy of the text where
/// no character grows, as in ASCII, or where the string's capacity has room
/// for the UTF-8; else the bytes and the text are held together for a
/// moment.
size_t decode_shift_jis_whole(std::string* text);

/// The offset of the first invalid byte sequence in `bytes`, or npos if
/// all of it decodes.
size_t find_invalid_shift_jis(std::string_view bytes);

/// Encodes well-formed UTF-8 `utf8` into Shift_JIS appended to `*bytes`.
/// Returns npos on success, else the offset in `utf8` of the first
/// character that Shift_JIS lacks.
size_t encode_shift_jis(std::string_view utf8, std::string* bytes);

/// What a text that is not Shift_JIS seems to be, judged by its bytes.
enum class TextGuess {
  kUnknown,      // nothing better than "not Shift_JIS"
  kUtf8WithBom,  // starts with EF BB BF
  kUtf16,        // starts with a UTF-16 byte-order mark, or is full of NULs
  kUtf8,         // all of it is well-formed UTF-8 with characters beyond ASCII
  kUtf8NotInShiftJis,  // UTF-8 (with a byte-order mark or not) holding a
                       // character that Shift_JIS has no code for
  kWindowsOnly,  // the bad code is one that Windows code page 932 adds
};

struct InvalidShiftJis {
  TextGuess guess = TextGuess::kUnknown;
  /// Where the fault lies for the user: the first invalid byte sequence;
  /// with kUtf8 the first character beyond ASCII; with
  /// kUtf8NotInShiftJis the first character Shift_JIS lacks.
  size_t offset = 0;
  /// The character found there, as UTF-8: with kUtf8, kUtf8NotInShiftJis
  /// and kWindowsOnly.
  std::string character;
};

/// Tells what `bytes` seems to be, given `bad`, the offset of its first
/// invalid Shift_JIS byte sequence.
InvalidShiftJis describe_invalid_shift_jis(std::string_view bytes, size_t bad);

#endif  // ORVANE_SHIFT_JIS_H_
