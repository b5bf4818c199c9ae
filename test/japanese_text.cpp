#include "japanese_text.h"

#include <regex>

namespace {

// What may stand in Latin letters in a Japanese report: the words of a
// command, from the program's name to the next Japanese character; shell
// words in quotes and paths; what the user wrote, in 「」; and the names of
// programs, signals, encodings and files.
const std::regex kLatinAllowed(
    "(sudo|iconv|sed|mkdir|ln|pipx|export|mv) [ -~]*|'[^']*'|\"[^\"]*\"|~?/[^ ']*|"
    "[A-Z]:\\\\[^ ]*|%USERPROFILE%[^ ]*|yt-dlp\\.exe -U|yt-dlp\\.exe|orvane\\.exe|"
    "\xE3\x80\x8C.*?\xE3\x80\x8D|"
    "orvane|yt-dlp|xdg-open|xdg-utils|youtube_url\\.txt|Debian|Ubuntu|PATH|URL|MP3|MP4|"
    "OneDrive|Enter|YOUR_LIST\\.txt|%XX|cmd|PowerShell|SIGINT|SIGTERM|SIGHUP|Ctrl\\+C|Ctrl\\+Break|Shift_JIS|UTF-8|BOM|https?://[^ ]*|0x[0-9A-F]{2}");

}  // namespace

std::string not_japanese(const std::string& line) {
  const std::string rest = std::regex_replace(line, kLatinAllowed, "");
  // Hiragana, katakana and the common kanji are E3 81 80 to E9 BF BF.
  if (!std::regex_search(rest, std::regex("[\xE3-\xE9][\x80-\xBF][\x80-\xBF]")))
    return "no Japanese";
  std::smatch word;
  if (std::regex_search(rest, word, std::regex("[A-Za-z]{2,}")))
    return "English \"" + word.str() + "\"";
  return "";
}
