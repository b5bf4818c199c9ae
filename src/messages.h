// The texts orvane writes on standard error, in English and in Japanese,
// and the rule that picks the user's language.
//
// Standard output is not here: its messages are fixed, in Japanese, for
// every user. A text's "{1}", "{2}"... stand for the arguments it is given.
#ifndef ORVANE_MESSAGES_H_
#define ORVANE_MESSAGES_H_

#include <optional>
#include <string>
#include <vector>

#include "error.h"

enum class Language { kEnglish, kJapanese };

enum class Message {
  // No format name: the usage line after the fixed request.
  kUsage,
  // A format name other than MP3 and MP4 ({1}, shown visibly).
  kUnknownFormat,
  // No engine. What failed, then why and what to do, per platform.
  kEngineMissing,
  kEngineMissingWhyPosix,
  kEngineMissingWhyWin,
  kEngineInstallPosix,
  kEngineInstallWin,
  // The list {1} (its full path) cannot be read.
  kCannotRead,
  kNoSuchFile,
  kMakeListPosix,
  kMakeListWin,
  // The list is not Shift_JIS at line {1}, column {2}, and seems to be...
  kNotShiftJis,            // {3}: the byte, as 0xNN
  kUtf8WithBom,
  kUtf16,
  kUtf8,                   // {3}: its first character beyond ASCII
  kWindowsOnly,            // {3}: the character
  kSaveAsShiftJisPosix,
  kSaveAsShiftJisWin,
  kRemoveBomPosix,
  kConvertUtf16Posix,
  kReplaceWindowsOnly,     // {1}: the character
  // Line {1} is longer than {2}.
  kLineTooLong,
  // The download folder {1} cannot be made; its parent {2} is missing.
  kCannotCreateFolder,
  kNoParentFolder,
  kMakeParentFolder,       // {1}: the parent
  // The summary after the last entry: {1} of {2} failed, then per entry
  // its line {1} and the entry {2}.
  kDownloadsFailed,
  kFailedEntry,
  // Every download failed: the engine {1} and its version {2}.
  kAllFailed,
  kAllFailedNoVersion,     // the version could not be told
  kUpdateEnginePosix,
  kUpdateEngineWin,
  // Started on a console of its own (a double-click on Windows).
  kPressEnter,
  // An entry with a control character fails without the engine ({1}: its
  // line).
  kEntryHasControls,
  // The engine step: entries that never reach the engine ({1}: the line),
  // and a helper that cannot start ({1}: why).
  kEntryHasNul,
  kEntryTooLong,
  kHelperCannotStart,
  kHelperNotReady,
  kCount
};

/// The messages that differ by platform, as this platform has them.
#ifdef _WIN32
inline constexpr Message kEngineMissingWhy = Message::kEngineMissingWhyWin;
inline constexpr Message kEngineInstall = Message::kEngineInstallWin;
inline constexpr Message kMakeList = Message::kMakeListWin;
inline constexpr Message kSaveAsShiftJis = Message::kSaveAsShiftJisWin;
inline constexpr Message kRemoveBom = Message::kSaveAsShiftJisWin;
inline constexpr Message kConvertUtf16 = Message::kSaveAsShiftJisWin;
inline constexpr Message kUpdateEngine = Message::kUpdateEngineWin;
#else
inline constexpr Message kEngineMissingWhy = Message::kEngineMissingWhyPosix;
inline constexpr Message kEngineInstall = Message::kEngineInstallPosix;
inline constexpr Message kMakeList = Message::kMakeListPosix;
inline constexpr Message kSaveAsShiftJis = Message::kSaveAsShiftJisPosix;
inline constexpr Message kRemoveBom = Message::kRemoveBomPosix;
inline constexpr Message kConvertUtf16 = Message::kConvertUtf16Posix;
inline constexpr Message kUpdateEngine = Message::kUpdateEnginePosix;
#endif

/// The text of `message` in `language`, with `args` put in.
std::string message_text(Language language, Message message,
                         const std::vector<std::string>& args = {});

/// The same, in the user's language.
std::string message(Message message, const std::vector<std::string>& args = {});

/// The report of the folder `path` that cannot be made (`what_failed`)
/// because the folder it goes in is missing: that folder, and that only
/// the last one is made.
RunError missing_parent(const std::string& what_failed, const std::string& path);

/// The POSIX rule: Japanese if the first of LC_ALL, LC_MESSAGES and LANG
/// that is set and not empty starts with "ja".
Language language_of_locale(const std::optional<std::string>& lc_all,
                            const std::optional<std::string>& lc_messages,
                            const std::optional<std::string>& lang);

/// The user's language as the system tells it: the locale variables on
/// POSIX, the user's interface language on Windows. Asked once.
Language user_language();

/// The platform's part of user_language().
Language system_language();

#endif  // ORVANE_MESSAGES_H_
