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
  kNotShiftJis,            // {3}: the byte, as 0xNN; not UTF-8 either
  kUtf8WithBom,
  kUtf16,
  kUtf8,                   // {3}: its first character beyond ASCII
  kWindowsOnly,            // {3}: the character
  kSaveAsShiftJisPosix,
  kSaveAsShiftJisWin,
  kRemoveBomPosix,
  kConvertUtf16Posix,
  kReplaceCharacter,       // {1}: a character no conversion keeps
  // Line {1} is longer than {2}.
  kLineTooLong,
  // The download folder {1} cannot be made; its parent {2} is missing.
  kCannotCreateFolder,
  kNoParentFolder,
  // What to do about it: {1} the parent, {2} the same as the shell takes it.
  kMakeParentFolderPosix,
  kMakeParentFolderWin,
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
  // Windows: the download folder {1} cannot be a working folder; then its
  // path's length {1} and the most it may have {2}.
  kCannotDownloadInto,
  kFolderPathTooLong,
  kUseShorterHomeFolder,
  // Reading a text file, the list above all. At line {1}, column {2}: a
  // UTF-8 character {3}, its code point {4} as U+NNNN, that Shift_JIS lacks.
  kNotInShiftJis,
  kSaveFromEditorPosix,    // for bytes of no encoding orvane knows
  kNotUtf8,                // {3}: the byte, as 0xNN
  kLargerThan,             // {1}: the limit, as "128 MiB"

  // Stops, failures of the system and of the folder, and what to do.
  kStoppedSigint,
  kStoppedSighup,
  kStoppedSigterm,
  kStoppedCtrlC,
  kStoppedCtrlBreak,
  kStoppedConsoleClosing,
  kCannotWriteOutput,
  kCannotGoOn,             // {1}: why
  kOutOfMemory,
  kCannotStart,            // {1}: the program
  kCannotWaitFor,          // {1}: the process id
  kCannotStartHelper,
  kNotOnPath,
  kInstallOpener,
  kCannotEnterFolder,      // {1}: the folder
  kCannotTellWorkingFolder,
  kCannotWrite,            // {1}: the file
  kCannotShowFolder,       // {1}: the folder
  kCannotLoad,             // {1}: the function, {2}: the library
  kWithoutJob,             // {1}: the engine
  kFileInTheWay,           // {1}: the file where the folder goes
  kMoveFileAway,           // {1}: the same
  // The engine step: entries that never reach the engine ({1}: the line),
  // and a helper that cannot start ({1}: its report).
  kEntryHasNul,
  kEntryTooLong,
  kHelperFallsBack,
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
inline constexpr Message kSaveFromEditor = Message::kSaveAsShiftJisWin;
inline constexpr Message kUpdateEngine = Message::kUpdateEngineWin;
inline constexpr Message kMakeParentFolder = Message::kMakeParentFolderWin;
#else
inline constexpr Message kEngineMissingWhy = Message::kEngineMissingWhyPosix;
inline constexpr Message kEngineInstall = Message::kEngineInstallPosix;
inline constexpr Message kMakeList = Message::kMakeListPosix;
inline constexpr Message kSaveAsShiftJis = Message::kSaveAsShiftJisPosix;
inline constexpr Message kRemoveBom = Message::kRemoveBomPosix;
inline constexpr Message kConvertUtf16 = Message::kConvertUtf16Posix;
inline constexpr Message kSaveFromEditor = Message::kSaveFromEditorPosix;
inline constexpr Message kUpdateEngine = Message::kUpdateEnginePosix;
inline constexpr Message kMakeParentFolder = Message::kMakeParentFolderPosix;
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

/// The report of the folder `path` that cannot be made (`what_failed`)
/// because a file of that name is there.
RunError file_in_the_way(const std::string& what_failed, const std::string& path);

/// The system's reason for the C library error `error` (errno), in the
/// user's language: in Japanese orvane's own words for the errors a user
/// meets here, otherwise (and in English) the C library's.
std::string system_error_text(int error);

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
