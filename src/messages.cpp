#include "messages.h"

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
     "使い方: youtube_url.txt のあるフォルダーで orvane MP3（音声）または orvane MP4（動画）"},
    {Message::kUnknownFormat,
     "the format name is MP3 or MP4, in capitals, not \"{1}\"",
     "形式名は大文字の MP3 か MP4 です（指定されたのは「{1}」）"},

    {Message::kEngineMissing, "cannot find the download engine",
     "ダウンロードエンジンが見つかりません"},
    {Message::kEngineMissingWhyPosix, "yt-dlp is neither on PATH nor beside orvane",
     "yt-dlp が PATH にも orvane と同じフォルダーにもありません"},
    {Message::kEngineMissingWhyWin, "yt-dlp.exe is neither beside orvane.exe nor on PATH",
     "yt-dlp.exe が orvane.exe と同じフォルダーにも PATH にもありません"},
    {Message::kEngineInstallPosix,
     "install it: sudo apt install yt-dlp (Debian, Ubuntu), or pipx install yt-dlp for the "
     "latest release",
     "yt-dlp を入れてください: sudo apt install yt-dlp（Debian、Ubuntu）、または最新版を "
     "pipx install yt-dlp で"},
    {Message::kEngineInstallWin,
     "download yt-dlp.exe from https://github.com/yt-dlp/yt-dlp/releases/latest and put it "
     "beside orvane.exe",
     "https://github.com/yt-dlp/yt-dlp/releases/latest から yt-dlp.exe をダウンロードし、"
     "orvane.exe と同じフォルダーに置いてください"},

    {Message::kCannotRead, "cannot read {1}", "{1} を読めません"},
    {Message::kNoSuchFile, "there is no such file", "そのファイルがありません"},
    {Message::kMakeListPosix,
     "make it there, one URL per line, saved as Shift_JIS: for example "
     "iconv -f UTF-8 -t SHIFT_JIS my_urls.txt > youtube_url.txt",
     "そこに作ってください。1 行に 1 つの URL を書き、Shift_JIS で保存します（例: "
     "iconv -f UTF-8 -t SHIFT_JIS my_urls.txt > youtube_url.txt）"},
    {Message::kMakeListWin,
     "make it there, one URL per line, saved as Shift_JIS: in Notepad, Save As with the "
     "encoding \"ANSI\"",
     "そこに作ってください。1 行に 1 つの URL を書き、メモ帳の「名前を付けて保存」で"
     "文字コード「ANSI」を選んで保存します"},

    {Message::kNotShiftJis, "line {1}, column {2}: byte {3} is not Shift_JIS",
     "{1} 行目 {2} 文字目: バイト {3} は Shift_JIS ではありません"},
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
    {Message::kReplaceWindowsOnly,
     "write \"{1}\" with Shift_JIS characters instead, such as (1) for ①, (株) for ㈱, "
     "高 for 髙",
     "「{1}」を Shift_JIS にある文字で書き換えてください（① は (1)、㈱ は (株)、髙 は 高 "
     "など）"},

    {Message::kLineTooLong, "line {1} is longer than {2}", "{1} 行目が {2} より長いです"},

    {Message::kCannotCreateFolder, "cannot create the folder {1}",
     "フォルダー {1} を作れません"},
    {Message::kNoParentFolder, "the folder {1} is missing", "フォルダー {1} がありません"},
    {Message::kMakeParentFolder,
     "orvane makes only the last folder, orvane: make {1} first (a Japanese desktop's "
     "デスクトップ is not used)",
     "orvane が作るのは最後の orvane フォルダーだけです。先に {1} を作ってください"
     "（日本語のデスクトップ環境の「デスクトップ」フォルダーは使いません）"},

    {Message::kDownloadsFailed, "{1} of {2} downloads failed:",
     "{2} 件中 {1} 件のダウンロードに失敗しました:"},
    {Message::kFailedEntry, "  line {1}: {2}", "  {1} 行目: {2}"},
    {Message::kAllFailed,
     "every download failed, most likely because the engine is out of date: {1} is version "
     "{2}; {3}",
     "すべてのダウンロードに失敗しました。いちばん多い原因は古い yt-dlp です。{1} の版は "
     "{2} です。{3}"},
    {Message::kAllFailedNoVersion,
     "every download failed, most likely because the engine is out of date: {1}, whose "
     "version it did not tell; {3}",
     "すべてのダウンロードに失敗しました。いちばん多い原因は古い yt-dlp です（{1}、"
     "版はわかりませんでした）。{3}"},
    {Message::kUpdateEnginePosix,
     "update it: pipx install yt-dlp (later pipx upgrade yt-dlp), with ~/.local/bin first "
     "on PATH",
     "更新してください: pipx install yt-dlp（2 回目からは pipx upgrade yt-dlp）、"
     "~/.local/bin を PATH の先頭に"},
    {Message::kUpdateEngineWin,
     "update it: yt-dlp.exe -U in its folder, or the latest yt-dlp.exe from "
     "https://github.com/yt-dlp/yt-dlp/releases/latest",
     "更新してください: その yt-dlp.exe のフォルダーで yt-dlp.exe -U、または "
     "https://github.com/yt-dlp/yt-dlp/releases/latest の最新の yt-dlp.exe に置き換え"},

    {Message::kPressEnter, "press Enter to close this window",
     "Enter キーを押すと、このウィンドウを閉じます"},
    {Message::kEntryHasControls,
     "line {1}: the entry holds control characters, so it is not downloaded; fix line {1} of "
     "youtube_url.txt",
     "{1} 行目: 制御文字を含むため、ダウンロードしません。youtube_url.txt の {1} 行目を"
     "直してください"},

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
    {Message::kHelperCannotStart,
     "cannot start the engine helper: {1}; each entry runs as a yt-dlp process of its own",
     "エンジンの補助プロセスを起動できません: {1}。各項目を yt-dlp のプロセスで実行します"},
    {Message::kHelperNotReady, "it ended before it was ready",
     "準備が整う前に終了しました"},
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
                  message(Message::kMakeParentFolder, {shown}));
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
