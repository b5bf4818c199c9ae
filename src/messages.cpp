/*
 * Expands messages.inc three times: into the Message constants, the list of messages and the list
 * of commands. Looking up a text picks one language's string and then puts the arguments in.
 */
#include "messages.h"

namespace {

// "{N}" replaced by args[N-1]; a "{N}" without an argument stays.
std::string filled(const char* text, const std::vector<std::string>& args) {
  std::string result;
  for (const char* p = text; *p != '\0'; ++p) {
    // The tests run left to right and stop at the terminating NUL, so a text ending in "{" is not
    // read past its end.
    if (p[0] == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
      // "{2}" gives index 1: with the arguments {"2", "5"} it becomes "5".
      const size_t index = static_cast<size_t>(p[1] - '1');
      if (index < args.size()) {
        result += args[index];
        // With the loop's own ++p this passes all three characters. The inserted argument is not
        // scanned again, so one that reads "{2}" stays as it is.
        p += 2;
        continue;
      }
    }
    result.push_back(*p);
  }
  return result;
}

bool starts_with_ja(const std::string& value) { return value.compare(0, 2, "ja") == 0; }

}  // namespace

#define MESSAGE(name, english, japanese) const Message Message::name{english, japanese};
#define COMMAND(name, text) const Message Message::name{text, text};
#include "messages.inc"
#undef MESSAGE
#undef COMMAND

const std::vector<Message>& every_message() {
#define MESSAGE(name, english, japanese) Message::name,
#define COMMAND(name, text)
  // Built on the first call; the copies share the constants' string pointers.
  static const std::vector<Message> every = {
#include "messages.inc"
  };
#undef MESSAGE
#undef COMMAND
  return every;
}

const std::vector<Message>& every_command() {
#define MESSAGE(name, english, japanese)
#define COMMAND(name, text) Message::name,
  static const std::vector<Message> every = {
#include "messages.inc"
  };
#undef MESSAGE
#undef COMMAND
  return every;
}

std::string message_text(Language language, const Message& message,
                         const std::vector<std::string>& args) {
  return filled(language == Language::kJapanese ? message.japanese : message.english, args);
}

std::string message(const Message& message, const std::vector<std::string>& args) {
  return message_text(user_language(), message, args);
}

std::string next_step(const std::string& prose, const std::vector<std::string>& commands) {
  std::string step = prose;
  for (const std::string& command : commands)
    step += "\n  " + command;
  return step;
}

Language language_of_locale(const std::optional<std::string>& lc_all,
                            const std::optional<std::string>& lc_messages,
                            const std::optional<std::string>& lang) {
  for (const auto* value : {&lc_all, &lc_messages, &lang}) {
    // An empty variable counts as unset, but the first one with a value decides alone: LC_ALL "C"
    // gives English even where LANG is "ja_JP.UTF-8".
    if (*value && !(*value)->empty())
      return starts_with_ja(**value) ? Language::kJapanese : Language::kEnglish;
  }
  return Language::kEnglish;
}

Language user_language() {
  // Kept for the life of the process, so later locale changes have no effect.
  static const Language language = system_language();
  return language;
}
