// The texts orvane writes on standard error, in English and in Japanese,
// and the rule that picks the user's language.
//
// Standard output is not here: its messages are fixed, in Japanese, for
// every user.
#ifndef ORVANE_MESSAGES_H_
#define ORVANE_MESSAGES_H_

#include <optional>
#include <string>
#include <vector>

enum class Language { kEnglish, kJapanese };

/// A text orvane writes on standard error, in both languages. Each is a
/// constant Message::kName, made in messages.inc.
struct Message {
  const char* english;
  const char* japanese;

#define MESSAGE(name, english, japanese) static const Message name;
#define COMMAND(name, text) static const Message name;
#include "messages.inc"
#undef MESSAGE
#undef COMMAND
};

/// Every message of this platform, once each, commands aside.
const std::vector<Message>& every_message();

/// Every command of this platform, once each: the same in both languages.
const std::vector<Message>& every_command();

/// The text of `message` in `language`, with `args` put in.
std::string message_text(Language language, const Message& message,
                         const std::vector<std::string>& args = {});

/// The same, in the user's language.
std::string message(const Message& message, const std::vector<std::string>& args = {});

/// A report's next step: `prose`, then each of `commands` on a line of its
/// own, indented, with nothing after it, so that a triple-click copies it
/// whole.
std::string next_step(const std::string& prose, const std::vector<std::string>& commands);

/// The user's language as the system tells it: the locale variables on
/// POSIX, the user's interface language on Windows. Asked once.
Language user_language();

/// POSIX: the system's reason for the C library error `error` (errno), in
/// `language`: in English the C library's words; in Japanese orvane's own
/// for the errors a user meets here, and for any other its symbol.
std::string system_error_text(int error, Language language = user_language());

/// The POSIX rule: Japanese if the first of LC_ALL, LC_MESSAGES and LANG
/// that is set and not empty starts with "ja".
Language language_of_locale(const std::optional<std::string>& lc_all,
                            const std::optional<std::string>& lc_messages,
                            const std::optional<std::string>& lang);


/// The platform's part of user_language().
Language system_language();

#endif  // ORVANE_MESSAGES_H_
