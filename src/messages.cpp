#include "messages.h"

#include <cerrno>
#include <cstring>

#include "console.h"
#include "file_system.h"

namespace {

struct Text {
  Message message;
  const char* english;
  const char* japanese;
};

// The list's commands name youtube_url.txt as it stands in the folder the
// user runs orvane in.
const Text kTexts[] = {
    {Message::kUsage,
     "usage: orvane MP3 (audio) or orvane MP4 (video), in the folder that holds youtube_url.txt",
     "使い方: youtube_url.txt のあるフォルダーで orvane MP3（音声）または orvane MP4（動画）を"
     "実行してください"},
    {Message::kUnknownFormat,
     "the format name is MP3 or MP4, in capitals, not \"{1}\"",
     "フォーマットは大文字の MP3 か MP4 で指定してください（指定されたのは「{1}」です）"},

    {Message::kEngineMissing, "cannot find the download engine",
     "ダウンロードエンジンが見つかりません"},
    {Message::kEngineMissingWhyPosix, "yt-dlp is neither on PATH nor beside orvane",
     "yt-dlp が PATH にも orvane と同じフォルダーにもありません"},
    {Message::kEngineMissingWhyWin, "yt-dlp.exe is neither beside orvane.exe nor on PATH",
     "yt-dlp.exe が orvane.exe と同じフォルダーにも PATH にもありません"},
    {Message::kEngineInstallPosix,
     "install it: sudo apt install yt-dlp (Debian, Ubuntu), or for the latest release "
     "sudo apt install pipx && pipx install yt-dlp",
     "yt-dlp を入れてください: sudo apt install yt-dlp（Debian、Ubuntu）。最新版は "
     "sudo apt install pipx && pipx install yt-dlp で入ります"},
    {Message::kEngineInstallWin,
     "download yt-dlp.exe from https://github.com/yt-dlp/yt-dlp/releases/latest and put it "
     "beside orvane.exe",
     "https://github.com/yt-dlp/yt-dlp/releases/latest から yt-dlp.exe をダウンロードし、"
     "orvane.exe と同じフォルダーに置いてください"},

    {Message::kCannotRead, "cannot read {1}", "{1} を読めません"},
    {Message::kNoSuchFile, "there is no such file", "そのファイルがありません"},
    {Message::kMakeListPosix,
     "make it there, one URL per line, saved as Shift_JIS: for example "
     "iconv -f UTF-8 -t SHIFT_JIS my_urls.txt > sjis.txt && mv sjis.txt youtube_url.txt",
     "1 行に 1 つの URL を書き、Shift_JIS で保存して、そこに作ってください（例: "
     "iconv -f UTF-8 -t SHIFT_JIS my_urls.txt > sjis.txt && mv sjis.txt youtube_url.txt）"},
    {Message::kMakeListWin,
     "make it there, one URL per line, saved as Shift_JIS: in Notepad, Save As with the "
     "encoding \"ANSI\"",
     "そこに作ってください。1 行に 1 つの URL を書き、メモ帳の「名前を付けて保存」で"
     "文字コード「ANSI」を選んで保存します"},

    {Message::kNotShiftJis, "line {1}, column {2}: byte {3} is neither Shift_JIS nor UTF-8",
     "{1} 行目 {2} 文字目: バイト {3} は Shift_JIS でも UTF-8 でもありません"},
    {Message::kUtf8WithBom,
     "line {1}, column {2}: the list is UTF-8 with a byte-order mark, not Shift_JIS",
     "{1} 行目 {2} 文字目: 一覧が Shift_JIS ではなく、BOM 付きの UTF-8 です"},
    {Message::kUtf16, "line {1}, column {2}: the list is UTF-16, not Shift_JIS",
     "{1} 行目 {2} 文字目: 一覧が Shift_JIS ではなく、UTF-16 です"},
    {Message::kUtf8, "line {1}, column {2}: the list is UTF-8 (\"{3}\"), not Shift_JIS",
     "{1} 行目 {2} 文字目: 一覧が Shift_JIS ではなく、UTF-8 です（「{3}」）"},
    {Message::kWindowsOnly,
     "line {1}, column {2}: \"{3}\" is a Windows-only character (code page 932), not Shift_JIS",
     "{1} 行目 {2} 文字目: 「{3}」は Windows だけの機種依存文字（コードページ 932）で、"
     "Shift_JIS にはありません"},
    {Message::kSaveAsShiftJisPosix,
     "save it as Shift_JIS: iconv -f UTF-8 -t SHIFT_JIS youtube_url.txt > sjis.txt && "
     "mv sjis.txt youtube_url.txt",
     "Shift_JIS で保存し直してください: iconv -f UTF-8 -t SHIFT_JIS youtube_url.txt > sjis.txt "
     "&& mv sjis.txt youtube_url.txt"},
    {Message::kSaveAsShiftJisWin,
     "save it as Shift_JIS: in Notepad, Save As with the encoding \"ANSI\"",
     "Shift_JIS で保存し直してください: メモ帳の「名前を付けて保存」で文字コード「ANSI」を"
     "選びます"},
    {Message::kRemoveBomPosix,
     "save it as Shift_JIS without the mark: sed '1s/^\\xEF\\xBB\\xBF//' youtube_url.txt | "
     "iconv -f UTF-8 -t SHIFT_JIS > sjis.txt && mv sjis.txt youtube_url.txt",
     "BOM を除いて Shift_JIS で保存し直してください: sed '1s/^\\xEF\\xBB\\xBF//' "
     "youtube_url.txt | iconv -f UTF-8 -t SHIFT_JIS > sjis.txt && mv sjis.txt youtube_url.txt"},
    {Message::kConvertUtf16Posix,
     "save it as Shift_JIS: iconv -f UTF-16 -t SHIFT_JIS youtube_url.txt > sjis.txt && "
     "mv sjis.txt youtube_url.txt",
     "Shift_JIS で保存し直してください: iconv -f UTF-16 -t SHIFT_JIS youtube_url.txt > sjis.txt "
     "&& mv sjis.txt youtube_url.txt"},
    {Message::kReplaceCharacter,
     "replace \"{1}\" with characters that Shift_JIS has, such as (1) for ①, (株) for ㈱, "
     "高 for 髙: no conversion keeps it",
     "「{1}」はどう変換しても残らないため、Shift_JIS にある文字（① なら (1)、㈱ なら (株)、"
     "髙 なら 高 など）に書き換えてください"},

    {Message::kLineTooLong, "line {1} is longer than {2}", "{1} 行目が {2} より長いです"},

    {Message::kCannotCreateFolder, "cannot create the folder {1}",
     "フォルダー {1} を作れません"},
    {Message::kNoParentFolder, "the folder {1} is missing", "フォルダー {1} がありません"},
    {Message::kMakeParentFolderPosix,
     "make it first, as orvane makes only its own folder: mkdir -p {2} ; or on a "
     "Japanese desktop, whose desktop folder is ~/デスクトップ, link that one: "
     "ln -s ~/デスクトップ {2}",
     "orvane が作るのは自分のフォルダーだけなので、先に mkdir -p {2} で作ってください。"
     "日本語のデスクトップ環境ではデスクトップのフォルダーが ~/デスクトップ なので、"
     "代わりに ln -s ~/デスクトップ {2} でつないでください"},
    // OneDrive moves the desktop the user sees; orvane keeps to the profile's.
    {Message::kMakeParentFolderWin,
     "make it first, as orvane makes only its own folder: mkdir {2} ; with OneDrive the "
     "desktop you see is %USERPROFILE%\\OneDrive\\Desktop, but orvane uses {1}",
     "orvane が作るのは自分のフォルダーだけなので、先に mkdir {2} で作ってください。"
     "OneDrive を使っていると、画面のデスクトップは %USERPROFILE%\\OneDrive\\デスクトップ に"
     "移りますが、orvane が使うのは {1} です"},

    {Message::kDownloadsFailed, "{1} of {2} downloads failed:",
     "{2} 件中 {1} 件のダウンロードに失敗しました:"},
    {Message::kFailedEntry, "  line {1}: {2}", "  {1} 行目: {2}"},
    {Message::kAllFailed,
     "every download failed; if these pages open in a browser, the engine is likely out of "
     "date: {1} is version {2}; {3}",
     "すべてのダウンロードに失敗しました。これらのページがブラウザーで開けるなら、yt-dlp が"
     "古いのかもしれません。{1} のバージョンは {2} です。{3}"},
    {Message::kAllFailedNoVersion,
     "every download failed; if these pages open in a browser, the engine is likely out of "
     "date: {1}, whose version it did not tell; {3}",
     "すべてのダウンロードに失敗しました。これらのページがブラウザーで開けるなら、yt-dlp が"
     "古いのかもしれません（{1} のバージョンはわかりませんでした）。{3}"},
    {Message::kUpdateEnginePosix,
     "install the latest release: sudo apt install pipx && pipx install yt-dlp (later "
     "pipx upgrade yt-dlp), then in the same terminal export PATH=\"$HOME/.local/bin:$PATH\" "
     "and run orvane again",
     "最新版を入れてください: sudo apt install pipx && pipx install yt-dlp（2 回目からは "
     "pipx upgrade yt-dlp）。続けて同じ端末で export PATH=\"$HOME/.local/bin:$PATH\" を"
     "実行してから、orvane をもう一度実行してください"},
    {Message::kUpdateEngineWin,
     "update it: yt-dlp.exe -U in its folder, or the latest yt-dlp.exe from "
     "https://github.com/yt-dlp/yt-dlp/releases/latest",
     "更新してください: その yt-dlp.exe のフォルダーで yt-dlp.exe -U を実行するか、"
     "https://github.com/yt-dlp/yt-dlp/releases/latest の最新の yt-dlp.exe に置き換えます"},

    {Message::kPressEnter, "press Enter to close this window",
     "Enter キーを押すと、このウィンドウを閉じます"},
    {Message::kEntryHasControls,
     "line {1}: the entry holds control characters, so it is not downloaded; fix line {1} of "
     "youtube_url.txt",
     "{1} 行目: 制御文字を含むため、ダウンロードしません。youtube_url.txt の {1} 行目を"
     "直してください"},


    // Windows: a download folder whose path is too long to work in.
    {Message::kCannotDownloadInto, "cannot download into {1}",
     "{1} にはダウンロードできません"},
    {Message::kFolderPathTooLong,
     "its path is {1} characters long, and Windows cannot start a program in a folder whose "
     "path is longer than {2} characters",
     "パスが {1} 文字あり、Windows は {2} 文字より長いパスのフォルダーではプログラムを起動"
     "できません"},
    {Message::kUseShorterHomeFolder,
     "the folder is Desktop\\orvane in USERPROFILE: in this window, point USERPROFILE at a "
     "folder with a short path and run orvane again: mkdir C:\\dl\\Desktop & set "
     "USERPROFILE=C:\\dl",
     "このフォルダーは USERPROFILE の中の Desktop\\orvane です。このウィンドウで USERPROFILE "
     "を短いパスのフォルダーに変えてから、もう一度 orvane を実行してください: "
     "mkdir C:\\dl\\Desktop & set USERPROFILE=C:\\dl"},
    // Reading a text file, the list above all.
    {Message::kNotInShiftJis,
     "line {1}, column {2}: the list is UTF-8, and Shift_JIS has no \"{3}\" ({4})",
     "{1} 行目 {2} 文字目: 一覧は UTF-8 で、「{3}」（{4}）は Shift_JIS にありません"},
    {Message::kSaveFromEditorPosix,
     "open it in the editor it came from and save it as Shift_JIS there (orvane cannot "
     "tell what encoding it is in)",
     "元のエディターで開き、Shift_JIS で保存し直してください（orvane にはこのバイト列の"
     "文字コードがわかりません）"},
    {Message::kNotUtf8, "line {1}, column {2}: byte {3} is not UTF-8",
     "{1} 行目 {2} 文字目: バイト {3} は UTF-8 ではありません"},
    {Message::kLargerThan, "larger than {1}", "{1} より大きいファイルです"},
    {Message::kStoppedSigint, "interrupted (SIGINT)", "中断しました（SIGINT）"},
    {Message::kStoppedSighup, "interrupted: the terminal went away (SIGHUP)",
     "中断しました: 端末が閉じられました（SIGHUP）"},
    {Message::kStoppedSigterm, "interrupted: asked to terminate (SIGTERM)",
     "中断しました: 終了を求められました（SIGTERM）"},
    {Message::kStoppedCtrlC, "interrupted (Ctrl+C)", "中断しました（Ctrl+C）"},
    {Message::kStoppedCtrlBreak, "interrupted (Ctrl+Break)", "中断しました（Ctrl+Break）"},
    {Message::kStoppedConsoleClosing, "interrupted: the console is closing",
     "中断しました: コンソールが閉じられます"},
    {Message::kCannotWriteOutput, "cannot write to standard output", "標準出力に書き込めません"},
    {Message::kCannotGoOn, "cannot go on: {1}", "続行できません: {1}"},
    {Message::kOutOfMemory, "out of memory", "メモリが足りません"},
    {Message::kCannotStart, "cannot start {1}", "{1} を起動できません"},
    {Message::kCannotWaitFor, "cannot wait for {1}", "プロセス {1} の終わりを待てません"},
    {Message::kCannotStartHelper, "cannot start the engine helper",
     "ダウンロードエンジンの補助プロセスを起動できません"},
    {Message::kNotOnPath, "it is not on PATH", "PATH にありません"},
    {Message::kInstallOpener, "install it: sudo apt install xdg-utils (Debian, Ubuntu)",
     "xdg-utils を入れてください: sudo apt install xdg-utils（Debian、Ubuntu）"},
    {Message::kCannotEnterFolder, "cannot enter the folder {1}",
     "フォルダー {1} に移れません"},
    {Message::kCannotTellWorkingFolder, "cannot tell the working folder",
     "作業フォルダーがわかりません"},
    {Message::kCannotWrite, "cannot write {1}", "{1} に書き込めません"},
    {Message::kCannotShowFolder, "cannot show the folder {1}", "フォルダー {1} を表示できません"},
    {Message::kCannotLoad, "cannot load {1} from {2}", "{2} から {1} を読み込めません"},
    {Message::kWithoutJob,
     "cannot give {1} a job of its own: orvane runs in a job that forbids it, so what it "
     "starts may outlive orvane",
     "{1} に専用のジョブを割り当てられません。orvane がそれを禁じるジョブの中で動いている"
     "ため、{1} が起動したプロセスは orvane の終了後も残ることがあります"},
    {Message::kFileInTheWay, "{1} is a file, not a folder",
     "{1} はフォルダーではなく、ファイルです"},
    {Message::kMoveFileAway, "rename that file or move it elsewhere, then run orvane again",
     "そのファイルの名前を変えるか別の場所に移してから、orvane をもう一度実行してください"},

    // The engine step.
    {Message::kEntryHasNul,
     "line {1}: the entry holds a NUL byte, so it is not downloaded; fix line {1} of "
     "youtube_url.txt",
     "{1} 行目: NUL バイトを含むため、ダウンロードしません。youtube_url.txt の {1} 行目を"
     "直してください"},
    {Message::kEntryTooLong,
     "line {1}: the entry is longer than the system can pass to yt-dlp, so it is not "
     "downloaded; fix line {1} of youtube_url.txt",
     "{1} 行目: システムが yt-dlp に渡せる長さを超えるため、ダウンロードしません。"
     "youtube_url.txt の {1} 行目を直してください"},
    {Message::kHelperFallsBack, "{1}; each entry runs as a yt-dlp process of its own",
     "{1}。各項目を yt-dlp のプロセスで実行します"},
    {Message::kHelperNotReady, "it ended before it was ready",
     "準備が整う前に終了しました"},
};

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
};

// `path` as a shell takes it as one word: in single quotes on POSIX (each
// quote in it ended, escaped and reopened), in double quotes on Windows,
// whose paths hold none.
std::string quoted_for_shell(const std::string& path) {
  if (kPathSeparator == '\\')
    return "\"" + path + "\"";
  std::string quoted = "'";
  for (const char c : path)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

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

std::string message_text(Language language, Message message,
                         const std::vector<std::string>& args) {
  for (const Text& text : kTexts) {
    if (text.message == message)
      return filled(language == Language::kJapanese ? text.japanese : text.english, args);
  }
  return "";
}

std::string message(Message message, const std::vector<std::string>& args) {
  return message_text(user_language(), message, args);
}

RunError missing_parent(const std::string& what_failed, const std::string& path) {
  const size_t last = path.find_last_of(std::string("/") + kPathSeparator);
  const std::string parent = last == std::string::npos ? "." : path.substr(0, last);
  const std::string shown = with_visible_controls(parent);
  return RunError(what_failed, message(Message::kNoParentFolder, {shown}),
                  message(kMakeParentFolder, {shown, quoted_for_shell(shown)}));
}

RunError file_in_the_way(const std::string& what_failed, const std::string& path) {
  return RunError(what_failed, message(Message::kFileInTheWay, {with_visible_controls(path)}),
                  message(Message::kMoveFileAway));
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
