#include "messages.h"

#include <cerrno>
#include <cstring>

namespace {

// Japanese for the C library's errors that a user can meet here; the rest
// keep the library's own words.
const struct {
  int error;
  const char* japanese;
} kSystemErrors[] = {
    {ENOENT, "そのファイルやフォルダーがありません"},
    {EACCES, "アクセスが許可されていません"},
    {EPERM, "その操作は許可されていません"},
    {ENOTDIR, "パスの途中にフォルダーではないものがあります"},
    {EISDIR, "ファイルではなく、フォルダーです"},
    {ENOSPC, "ディスクの空きが足りません"},
    {EROFS, "読み取り専用のファイルシステムです"},
    {ELOOP, "シンボリックリンクをたどる回数が多すぎます（循環しているかもしれません）"},
    {ENAMETOOLONG, "名前が長すぎます"},
    {EEXIST, "同じ名前のものがすでにあります"},
    {EIO, "入出力エラーが起きました"},
    {EMFILE, "このプロセスの開いているファイルが多すぎます"},
    {ENFILE, "システム全体で開いているファイルが多すぎます"},
    {EBADF, "ファイル記述子が無効です（閉じられています）"},
    {EPIPE, "読み手のいないパイプです（読む側が閉じられました）"},
    {E2BIG, "引数と環境変数が長すぎます"},
    {ENOEXEC, "実行できる形式のファイルではありません"},
    {ENOMEM, "メモリが足りません"},
    {EAGAIN, "リソースが一時的に足りません（プロセス数の上限などに達しています）"},
#ifdef ETXTBSY
    {ETXTBSY, "プログラムのファイルが書き込み中のため、実行できません"},
#endif
};

// "{N}" replaced by args[N-1]; a "{N}" without an argument stays.
std::string filled(const char* text, const std::vector<std::string>& args) {
  std::string result;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
      const size_t index = static_cast<size_t>(p[1] - '1');
      if (index < args.size()) {
        result += args[index];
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

std::string system_error_text(int error) {
  if (user_language() == Language::kJapanese) {
    for (const auto& known : kSystemErrors) {
      if (known.error == error)
        return known.japanese;
    }
  }
  return std::strerror(error);
}

Language language_of_locale(const std::optional<std::string>& lc_all,
                            const std::optional<std::string>& lc_messages,
                            const std::optional<std::string>& lang) {
  for (const auto* value : {&lc_all, &lc_messages, &lang}) {
    if (*value && !(*value)->empty())
      return starts_with_ja(**value) ? Language::kJapanese : Language::kEnglish;
  }
  return Language::kEnglish;
}

Language user_language() {
  static const Language language = system_language();
  return language;
}
