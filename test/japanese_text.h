// Whether a line of a report reads as Japanese: the check the tests make of
// every line orvane writes on standard error under a Japanese locale.
#ifndef ORVANE_TEST_JAPANESE_TEXT_H_
#define ORVANE_TEST_JAPANESE_TEXT_H_

#include <string>

/// Why `line` (UTF-8) does not read as Japanese, or "" if it does: it must
/// hold kana or kanji, and no Latin word but the names, commands, paths and
/// quoted texts that stand in Latin letters in Japanese too.
std::string not_japanese(const std::string& line);

#endif  // ORVANE_TEST_JAPANESE_TEXT_H_
