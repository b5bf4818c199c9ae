// The texts orvane writes on standard error, in English and in Japanese,
// and the rule that picks the user's language. Standard output's are fixed,
// in Japanese (output_texts.h).
#ifndef ORVANE_MESSAGES_H_
#define ORVANE_MESSAGES_H_

#include <optional>
#include <string>
#include <vector>

enum class Language { kEnglish, kJapanese };

/// A text on standard error in both languages: Message::kName, from
/// messages.inc.
struct Message {
  const char* english;
  const char* japanese;

#define MESSAGE(name, english, japanese) static const Message name;
#define COMMAND(name, text) static const Message name;
#include "messages.inc"
#undef MESSAGE
#undef COMMAND
};

/// Every message of this platform, commands aside; every command.
const std::vector<Message>& every_message();
const std::vector<Message>& every_command();

/// The text of `message` in `language`, with `args` put in.
std::string message_text(Language language, const Message& message,
                         const std::vector<std::string>& args = {});

/// The same, in the user's language.
std::string message(const Message& message, const std::vector<std::string>& args = {});

/// `prose`, then each of `commands` indented on a line of its own, so that
/// a triple-click copies it whole.
std::string next_step(const std::string& prose, const std::vector<std::string>& commands);

/// The user's language, asked of the system once: the locale on POSIX, the
/// interface language on Windows.
Language user_language();

/// POSIX: the system's reason for the C library error `error` (errno), in
/// `language`: in English the C library's words; in Japanese orvane's own
/// for the errors a user meets here, and for any other its symbol.
std::string system_error_text(int error, Language language = user_language());

/// Japanese if the first of LC_ALL, LC_MESSAGES and LANG that is set and
/// not empty starts with "ja".
Language language_of_locale(const std::optional<std::string>& lc_all,
                            const std::optional<std::string>& lc_messages,
                            const std::optional<std::string>& lang);

/// The platform's part of user_language().
Language system_language();

#endif  // ORVANE_MESSAGES_H_
