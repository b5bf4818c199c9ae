// The POSIX part of the messages: the user's language, from the locale,
// and the C library's reasons for its errors in it.
#include <cerrno>
#include <cstring>

#include "file_system.h"
#include "messages.h"

namespace {

// Japanese for the C library's errors that a user can meet here.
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
    {ETXTBSY, "プログラムのファイルが書き込み中のため、実行できません"},
    {ENXIO, "そのデバイスやアドレスがありません（ソケットなど、読み書きできないものです）"},
    {ENODEV, "そのデバイスがありません"},
    {EINVAL, "引数が無効です"},
};

}  // namespace

Language system_language() {
  return language_of_locale(environment_variable("LC_ALL"), environment_variable("LC_MESSAGES"),
                            environment_variable("LANG"));
}

// An error without words of its own is named in Japanese by its symbol.
std::string system_error_text(int error, Language language) {
  if (language == Language::kEnglish)
    return std::strerror(error);
  for (const auto& known : kSystemErrors) {
    if (known.error == error)
      return known.japanese;
  }
  const char* name = strerrorname_np(error);
  return message_text(Language::kJapanese, Message::kOtherSystemError,
                      {name ? name : std::to_string(error)});
}
