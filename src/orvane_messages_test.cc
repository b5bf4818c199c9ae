// Every report on standard error that tells the user what to do next, in
// English and in Japanese, byte for byte, as the built program writes it
// (POSIX: the language comes from the locale variables); and under a
// Japanese locale or display language, no English line at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

#include "file_system.h"
#include "japanese_text.h"
#include "messages.h"
#include "orvane_fixture.h"
#include "temp_folder.h"
#ifdef _WIN32
#include "wide_text_win.h"
#endif

namespace {

// Provokes faults in the built program and checks what it leaves on standard error: whole against
// a table, by its first words, or line by line for Japanese. A test lays out folders and a list,
// takes a ProgramRun from program(), overrides parts of its environment and hands it to
// run_program(). Cases of one test share the list file on disk, so the loops that use a list
// remove it before writing the next. The exact comparisons and the locale table are compiled only
// outside Windows; the last test is built there too.
struct Case {
  // Shown only in the trace of a failing case; the program never sees it.
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> list;  // none: no list at all
  // Laid over the environment that program() sets up, for this case alone. The values are optional
  // so that a variable without a value stays distinct from an empty one.
  std::map<std::string, std::optional<std::string>> environment;
  // The whole of standard error, last newline included. Where a run makes several reports, they
  // stand here in the order they are written.
  std::string english;
  std::string japanese;
};

}  // namespace

// The helpers only build paths from the fixture's folders. Nothing exists at bare() or blocked()
// until a test creates it.
class ReportTest : public OrvaneTest {
 protected:
  std::string list() const { return work_ / "youtube_url.txt"; }
  // An empty folder: a home without a Desktop, a PATH without an engine.
  std::string bare() const { return home_ / "bare"; }
  // A home whose Desktop holds a file where orvane's folder goes.
  std::string blocked() const { return home_ / "blocked"; }
};

#ifndef _WIN32
// Runs each row twice, once per language, and compares the text exactly. A change of wording in a
// report therefore needs the same change in both columns here.
TEST_F(ReportTest, EachReportInBothLanguages) {
  const std::string L = list();
  // The expected install command depends on who runs the suite: root gets it without sudo, so one
  // table serves both.
  const std::string sudo = geteuid() == 0 ? "" : "sudo ";
  // The end of the command shared by the UTF-8 and UTF-16 rows. It converts into a temporary file
  // and moves that over the list only if iconv succeeds; redirecting straight onto youtube_url.txt
  // would empty the list before iconv read it. If a step fails, the part after || removes the
  // temporary file.
  const std::string to_sjis = " youtube_url.txt > \"$t\" && mv \"$t\" youtube_url.txt || rm -f \"$t\"\n";
  // Joined to both the English and the Japanese text, as commands do not change with the language.
  const std::string pipx = "    " + sudo + "apt install --no-install-recommends pipx\n"
                           "    pipx install yt-dlp\n"
                           "    export PATH=\"$HOME/.local/bin:$PATH\"\n";
  // bare() is created empty, so this path is missing when HOME points there.
  const std::string desktop = bare() + "/Desktop";
  const std::string a = "https://v.example/a\n";
  // 204,800 bytes, against a limit of 131,072 for one argument with 4 KiB pages. The failure
  // summary is expected to show only the first 200 characters and then "...".
  const std::string too_long(200 * 1024, 'a');  // more than Linux passes in one argument
  const std::string engine = std::string(STAND_IN_DIR) + "/yt-dlp";
  const Case cases[] = {
      {"no argument", {}, std::nullopt, {},
       "orvane: usage: orvane MP3 (audio) or orvane MP4 (video), in the folder that holds "
       "youtube_url.txt\n",
       "orvane: 使い方: youtube_url.txt のあるフォルダーで、音声なら orvane MP3 を、動画なら "
       "orvane MP4 を実行してください\n"},
      {"unknown format", {"mp4"}, a, {},
       "orvane: the format name is MP3 or MP4, in capitals, not \"mp4\"\n",
       "orvane: フォーマットは大文字の MP3 か MP4 で指定してください（指定されたのは「mp4」"
       "です）\n"},
      {"no engine", {"MP4"}, a, {{"PATH", bare()}},
       "orvane: cannot find the download engine: yt-dlp is neither on PATH nor beside orvane\n"
       "  install its latest release (Debian, Ubuntu), then run orvane again in this terminal:\n" +
           pipx,
       "orvane: ダウンロードエンジンが見つかりません: yt-dlp が PATH にも orvane と同じ"
       "フォルダーにもありません\n"
       "  （Debian・Ubuntu の場合）最新版を入れてから、この端末で orvane をもう一度実行して"
       "ください:\n" +
           pipx},
      {"no list", {"MP4"}, std::nullopt, {},
       "orvane: cannot read " + L + ": there is no such file\n"
       "  make it there: one URL per line, saved as Shift_JIS; from a list in UTF-8, with its "
       "name for YOUR_LIST.txt (where iconv stops at a character, save that list as "
       "youtube_url.txt instead and run orvane again: it gives the command that converts it):\n"
       "    t=$(mktemp) && iconv -f UTF-8 -t SHIFT_JIS YOUR_LIST.txt > \"$t\" && mv \"$t\" youtube_url.txt || rm -f \"$t\"\n",
       "orvane: " + L + " を読み込めません: そのファイルがありません\n"
       "  そこに作ってください。1 行に 1 つの URL を書き、Shift_JIS で保存します。UTF-8 の一覧"
       "からは、YOUR_LIST.txt をその名前に変えて次を実行します（iconv が途中の文字で止まったら、"
       "その一覧を youtube_url.txt として保存して orvane をもう一度実行すると、変換するコマンドが"
       "表示されます）:\n"
       "    t=$(mktemp) && iconv -f UTF-8 -t SHIFT_JIS YOUR_LIST.txt > \"$t\" && mv \"$t\" youtube_url.txt || rm -f \"$t\"\n"},
      {"UTF-8 with a byte-order mark", {"MP4"}, "\xEF\xBB\xBF" + a, {},
       "orvane: cannot read " + L + ": line 1, column 1: the list is UTF-8 with a byte-order "
       "mark, not Shift_JIS\n"
       "  save it as Shift_JIS without the mark:\n"
       "    t=$(mktemp) && LC_ALL=C sed '1s/^\\xEF\\xBB\\xBF//' youtube_url.txt | iconv -f UTF-8 -t SHIFT_JIS > "
       "\"$t\" && mv \"$t\" youtube_url.txt || rm -f \"$t\"\n",
       "orvane: " + L + " を読み込めません: 1 行目 1 文字目: 一覧が Shift_JIS ではなく、BOM 付きの "
       "UTF-8 です\n"
       "  BOM を除いて Shift_JIS で保存し直してください:\n"
       "    t=$(mktemp) && LC_ALL=C sed '1s/^\\xEF\\xBB\\xBF//' youtube_url.txt | iconv -f UTF-8 -t SHIFT_JIS > "
       "\"$t\" && mv \"$t\" youtube_url.txt || rm -f \"$t\"\n"},
      {"UTF-8", {"MP4"}, "https://v.example/a\r\nhttps://v.example/あ\r\n", {},
       "orvane: cannot read " + L + ": line 2, column 19: the list is UTF-8 (\"あ\"), not "
       "Shift_JIS\n  save it as Shift_JIS:\n    t=$(mktemp) && iconv -f UTF-8 -t SHIFT_JIS" + to_sjis,
       "orvane: " + L + " を読み込めません: 2 行目 19 文字目: 一覧が Shift_JIS ではなく、UTF-8 です"
       "（「あ」）\n  Shift_JIS で保存し直してください:\n    t=$(mktemp) && iconv -f UTF-8 -t SHIFT_JIS" +
           to_sjis},
      {"UTF-16", {"MP4"}, std::string("\xFF\xFEh\0t\0", 6), {},
       "orvane: cannot read " + L + ": line 1, column 1: the list is UTF-16, not Shift_JIS\n"
       "  save it as Shift_JIS:\n    t=$(mktemp) && iconv -f UTF-16 -t SHIFT_JIS" + to_sjis,
       "orvane: " + L + " を読み込めません: 1 行目 1 文字目: 一覧が Shift_JIS ではなく、UTF-16 です\n"
       "  Shift_JIS で保存し直してください:\n    t=$(mktemp) && iconv -f UTF-16 -t SHIFT_JIS" + to_sjis},
      // あ, 亜, then 髙 in code page 932.
      {"a Windows-only character", {"MP4"}, a + "\n\x82\xA0\x88\x9F\xFB\xFC\n", {},
       "orvane: cannot read " + L + ": line 3, column 3: \"髙\" is a Windows-only character "
       "(code page 932), not Shift_JIS\n"
       "  \"髙\" is not in Shift_JIS: this writes it, and every character Shift_JIS lacks, as %XX of its "
       "UTF-8 bytes, as URLs do (it names the same page), and saves the list as Shift_JIS:\n"
       "    perl -pi -e 'BEGIN { %m = (\"\\xFB\\xFC\", \"%E9%AB%99\") } "
       "s/([\\x81-\\x9F\\xE0-\\xFC][\\x40-\\xFC]|[\\x00-\\xFF])/exists $m{$1} ? $m{$1} : $1/ge' "
       "youtube_url.txt\n",
       "orvane: " + L + " を読み込めません: 3 行目 3 文字目: 「髙」は Windows だけの機種依存文字"
       "（コードページ 932）で、Shift_JIS にはありません\n"
       "  「髙」は Shift_JIS にありません。次のコマンドで、Shift_JIS にない文字をすべて URL と"
       "同じ %XX 表記（UTF-8 のバイト列。同じページを指します）に書き換え、一覧を Shift_JIS で"
       "保存します:\n"
       "    perl -pi -e 'BEGIN { %m = (\"\\xFB\\xFC\", \"%E9%AB%99\") } "
       "s/([\\x81-\\x9F\\xE0-\\xFC][\\x40-\\xFC]|[\\x00-\\xFF])/exists $m{$1} ? $m{$1} : $1/ge' "
       "youtube_url.txt\n"},
      {"UTF-8 with a character Shift_JIS lacks", {"MP4"}, a + "https://v.example/①\n", {},
       "orvane: cannot read " + L + ": line 2, column 19: the list is UTF-8, and Shift_JIS has "
       "no \"①\" (U+2460)\n"
       "  \"①\" is not in Shift_JIS: this writes it, and every character Shift_JIS lacks, as %XX of its "
       "UTF-8 bytes, as URLs do (it names the same page), and saves the list as Shift_JIS:\n"
       "    t=$(mktemp) && LC_ALL=C sed 's/\\xE2\\x91\\xA0/%E2%91%A0/g' youtube_url.txt | iconv -f UTF-8 -t "
       "SHIFT_JIS > \"$t\" && mv \"$t\" youtube_url.txt || rm -f \"$t\"\n",
       "orvane: " + L + " を読み込めません: 2 行目 19 文字目: 一覧は UTF-8 で、「①」（U+2460）は "
       "Shift_JIS にありません\n"
       "  「①」は Shift_JIS にありません。次のコマンドで、Shift_JIS にない文字をすべて URL と"
       "同じ %XX 表記（UTF-8 のバイト列。同じページを指します）に書き換え、一覧を Shift_JIS で"
       "保存します:\n"
       "    t=$(mktemp) && LC_ALL=C sed 's/\\xE2\\x91\\xA0/%E2%91%A0/g' youtube_url.txt | iconv -f UTF-8 -t "
       "SHIFT_JIS > \"$t\" && mv \"$t\" youtube_url.txt || rm -f \"$t\"\n"},
      {"a byte of nothing known", {"MP4"}, "abcd\xA0\n", {},
       "orvane: cannot read " + L + ": line 1, column 5: byte 0xA0 is neither Shift_JIS nor "
       "UTF-8\n"
       "  open it in the editor that made it and save it as Shift_JIS there (orvane cannot "
       "tell what encoding these bytes are in)\n",
       "orvane: " + L + " を読み込めません: 1 行目 5 文字目: バイト 0xA0 は Shift_JIS でも UTF-8 "
       "でもありません\n"
       "  このファイルを作ったエディターで開き、Shift_JIS で保存し直してください（orvane には"
       "このバイト列の文字コードがわかりません）\n"},

      {"no Desktop", {"MP4"}, a, {{"HOME", bare()}},
       "orvane: cannot create the folder " + desktop + "/orvane: the folder " + desktop +
           " is missing\n"
           "  make it first, as orvane makes only its own folder, then run orvane again:\n"
           "    mkdir -p '" + desktop + "'\n",
       "orvane: フォルダー " + desktop + "/orvane を作成できません: フォルダー " + desktop +
           " がありません\n"
           "  orvane が作るのは自分のフォルダーだけなので、先に作ってから orvane をもう一度実行"
           "してください:\n"
           "    mkdir -p '" + desktop + "'\n"},
      {"a file where the folder goes", {"MP4"}, a, {{"HOME", blocked()}},
       "orvane: cannot create the folder " + blocked() + "/Desktop/orvane: " + blocked() +
           "/Desktop/orvane is a file, not a folder\n"
           "  put " + blocked() + "/Desktop/orvane out of the way, then run orvane again:\n"
           "    mv '" + blocked() + "/Desktop/orvane' '" + blocked() + "/Desktop/orvane.old'\n",
       "orvane: フォルダー " + blocked() + "/Desktop/orvane を作成できません: " + blocked() +
           "/Desktop/orvane はフォルダーではなく、ファイルです\n"
           "  " + blocked() + "/Desktop/orvane を別の名前に移すなどしてどけてから、orvane を"
           "もう一度実行してください:\n"
           "    mv '" + blocked() + "/Desktop/orvane' '" + blocked() + "/Desktop/orvane.old'\n"},
      // The stand-in engine is of a version to come: the engine's age is not
      // to blame.
      {"every download failed", {"MP4"}, "https://v.example/fail1\nhttps://v.example/fail2\n",
       {},
       "orvane: 2 of 2 downloads failed:\n  line 1: https://v.example/fail1\n"
       "  line 2: https://v.example/fail2\n"
       "orvane: every download failed; " + engine + " is version 2099.01.01\n"
       "  to see why, run one of them by hand:\n"
       "    '" + engine + "' '--ignore-config' '-f' 'best' '--' 'https://v.example/fail1'\n",
       "orvane: 2 件中 2 件のダウンロードに失敗しました:\n  1 行目: https://v.example/fail1\n"
       "  2 行目: https://v.example/fail2\n"
       "orvane: すべてのダウンロードに失敗しました。" + engine + " のバージョンは 2099.01.01 "
       "です\n"
       "  原因を確かめるには、そのうち 1 つを手動で実行してください:\n"
       "    '" + engine + "' '--ignore-config' '-f' 'best' '--' 'https://v.example/fail1'\n"},
      // Refused entries never reached the engine: its age is not to blame.
      {"every entry refused", {"MP4"}, "https://v.example/\x1b[2J\nhttps://v.example/\x07\n", {},
       "orvane: line 1: the entry holds control characters, so it is not downloaded; fix line 1 "
       "of youtube_url.txt\n"
       "orvane: line 2: the entry holds control characters, so it is not downloaded; fix line 2 "
       "of youtube_url.txt\n"
       "orvane: 2 of 2 downloads failed:\n  line 1: https://v.example/^[[2J\n"
       "  line 2: https://v.example/^G\n",
       "orvane: 1 行目: 制御文字を含むため、ダウンロードしません。youtube_url.txt の 1 行目を"
       "直してください\n"
       "orvane: 2 行目: 制御文字を含むため、ダウンロードしません。youtube_url.txt の 2 行目を"
       "直してください\n"
       "orvane: 2 件中 2 件のダウンロードに失敗しました:\n  1 行目: https://v.example/^[[2J\n"
       "  2 行目: https://v.example/^G\n"},
      // Nor did entries too long to pass: each gets its reason.
      {"two entries too long", {"MP4"}, too_long + "\n" + too_long + "\n", {},
       "orvane: line 1: the entry is longer than the system can pass to yt-dlp, so it is not "
       "downloaded; fix line 1 of youtube_url.txt\n"
       "orvane: line 2: the entry is longer than the system can pass to yt-dlp, so it is not "
       "downloaded; fix line 2 of youtube_url.txt\n"
       "orvane: 2 of 2 downloads failed:\n  line 1: " + too_long.substr(0, 200) + "...\n  line 2: " +
           too_long.substr(0, 200) + "...\n",
       "orvane: 1 行目: システムが yt-dlp に渡せる長さを超えるため、ダウンロードしません。"
       "youtube_url.txt の 1 行目を直してください\n"
       "orvane: 2 行目: システムが yt-dlp に渡せる長さを超えるため、ダウンロードしません。"
       "youtube_url.txt の 2 行目を直してください\n"
       "orvane: 2 件中 2 件のダウンロードに失敗しました:\n  1 行目: " + too_long.substr(0, 200) +
           "...\n  2 行目: " + too_long.substr(0, 200) + "...\n"},
  };
  // Made once, before the loop, as the rows only point HOME or PATH at these folders. Parents come
  // before what they hold.
  create_directory(bare());
  create_directory(blocked());
  create_directory(blocked() + "/Desktop");
  // A plain file takes the name orvane needs for its folder, which provokes the "is a file, not a
  // folder" report.
  write_file(blocked() + "/Desktop/orvane", "not a folder", false);
  for (const Case& c : cases) {
    // The language is the only difference between the two runs of a row, so a fault must be
    // reported alike in both.
    for (const bool japanese : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (japanese ? ", Japanese" : ", English"));
      // The list of the previous run would otherwise still be there for the "no list" row. The
      // result is ignored, since there may be nothing to remove.
      std::remove(list().c_str());
      if (c.list)
        write_list(*c.list);
      ProgramRun run = program(c.args);
      // Goes over the defaults from program(), so a row's PATH or HOME replaces the usual one.
      for (const auto& [name, value] : c.environment)
        run.environment[name] = value;
      // LANG ranks last among the locale variables, so this selects Japanese only while LC_ALL and
      // LC_MESSAGES are unset or empty in the run's environment.
      if (japanese)
        run.environment["LANG"] = "ja_JP.UTF-8";
      const ProgramResult result = run_program(run);
      // Does not stop the test on a mismatch, so the remaining rows still run and one pass shows
      // each wrong text.
      EXPECT_EQ(result.err, japanese ? c.japanese : c.english);
    }
  }
}

// The order is LC_ALL, LC_MESSAGES, LANG, and an empty value counts as unset: with LC_ALL "" and
// LC_MESSAGES "ja_JP.eucJP", the second decides and the C in LANG is not reached. The first value
// that is set also decides when it is not Japanese. Territory and encoding do not matter, as "ja"
// alone is enough, but "jv_ID" shows that a first letter j is not.
TEST_F(ReportTest, TheFirstOfTheLocaleVariablesThatIsSetDecides) {
  const struct {
    // No value and an empty string are separate cases here, so a plain string would not do.
    std::optional<std::string> lc_all, lc_messages, lang;
    bool japanese;
  } cases[] = {
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", true},
      {std::nullopt, std::nullopt, "ja", true},
      {std::nullopt, "C", "ja_JP.UTF-8", false},
      {"", "ja_JP.eucJP", "C", true},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
      {"ja_JP.UTF-8", "C", "C", true},
      {std::nullopt, std::nullopt, "jv_ID", false},
      {std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Without arguments the program answers with its usage line, which needs neither a list nor an
    // engine, so this test writes no files.
    ProgramRun run = program({});
    // The three variables are assigned even when they have no value, so that nothing program() put
    // there can decide the language instead.
    run.environment["LC_ALL"] = c.lc_all;
    run.environment["LC_MESSAGES"] = c.lc_messages;
    run.environment["LANG"] = c.lang;
    const ProgramResult result = run_program(run);
    // rfind with position 0 can match only at the start, so this tests a prefix: it gives 0 on a
    // match and npos otherwise.
    EXPECT_EQ(result.err.rfind(c.japanese ? "orvane: 使い方" : "orvane: usage", 0), 0u)
        << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " "
        << c.lang.value_or("-") << ": " << result.err;
  }
}

#endif

namespace {

#ifdef _WIN32
// Redirected, orvane writes in the ANSI code page (932 under a Japanese
// display language), as this test process reads it.
std::string from_ansi_code_page(const std::string& bytes) {
  // The Windows call takes its lengths as int.
  const int size = static_cast<int>(bytes.size());
  // Room for one wide character per byte, which is enough: in code page 932 a character takes one
  // or two bytes and becomes one wide character.
  std::wstring text(bytes.size(), L'\0');
  // Cuts the buffer to the count the call returns: the two bytes 82 A0 become one character, so a
  // length of 2 shrinks to 1. On failure, and for empty input, the call returns 0 and the text
  // ends up empty, which the caller then sees as a missing report.
  text.resize(static_cast<size_t>(
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), size)));
  return narrow(text);
}
#endif

}  // namespace

// Under a Japanese locale (on Windows, display language) every line that a
// fault leaves on standard error is Japanese, whatever failed: orvane's own
// check, the system's reason, or a stop.
TEST_F(ReportTest, UnderAJapaneseLocaleEveryReportLineIsJapanese) {
#ifdef _WIN32
  // The display language is the system's: the suite runs this test again
  // under a Japanese one.
  if (system_language() != Language::kJapanese)
    GTEST_SKIP() << "the display language is not Japanese";
#endif
  const std::string a = "https://v.example/a\n";
  TempFolder homes;
  // Stays empty, and so serves two rows: as a home without a Desktop and as a PATH without an
  // engine.
  const std::string no_desktop = homes / "none";
  create_directory(no_desktop);
  const std::string blocked_home = homes / "blocked";
  create_directory(blocked_home);
  create_directory(blocked_home + kPathSeparator + "Desktop");
  write_file(blocked_home + kPathSeparator + "Desktop" + kPathSeparator + "orvane", "not a folder",
             false);
  // Here the list's name exists but belongs to a folder, so finding it works and reading it as a
  // file cannot.
  TempFolder list_is_folder;
  create_directory(list_is_folder / "youtube_url.txt");

  // One way to make a run fail. A row that sets own_run uses neither environment, prepare nor
  // args; its list, if it has one, is still written first.
  struct Fault {
    const char* name;
    std::optional<std::string> list;  // none: no list at all
    std::map<std::string, std::optional<std::string>> environment;
    // Called last, just before the run, for settings that are not environment variables. Left
    // empty where a row needs none.
    std::function<void(ProgramRun*)> prepare;
    std::function<ProgramResult()> own_run;  // instead of a plain run
    // A row that stops before this field gets MP4. An explicit {} gives an empty vector instead,
    // which is how the "no argument" row passes nothing.
    std::vector<std::string> args = {"MP4"};
  };
  // Sets the home variable of both platforms, so that the same rows serve POSIX and Windows.
  const auto home = [](const std::string& folder) {
    return std::map<std::string, std::optional<std::string>>{{"HOME", folder},
                                                             {"USERPROFILE", folder}};
  };
  // Not const, because the POSIX rows are appended below. Some rows capture local folders by
  // reference, so they must be run within this test.
  std::vector<Fault> faults = {
      {"no argument", a, {}, {}, {}, {}},
      {"unknown format", a, {}, {}, {}, {"mp3"}},
      {"no engine", a, {{"PATH", no_desktop}}, {}, {}},
      {"no list", std::nullopt, {}, {}, {}},
      {"a list that is a folder", std::nullopt, {},
       [&](ProgramRun* run) { run->working_folder = list_is_folder.path(); }, {}},
      {"a list in UTF-8", "https://v.example/あ\n", {}, {}, {}},
      {"no Desktop", a, home(no_desktop), {}, {}},
      {"a file where the folder goes", a, home(blocked_home), {}, {}},
      {"every download failed", "https://v.example/fail1\nhttps://v.example/fail2\n", {}, {},
       {}},
      {"an entry refused", "https://v.example/\x1b[2J\n", {}, {}, {}},
  };
#ifndef _WIN32
  // Makes a home under homes and returns its path. The word "file" puts a plain file at Desktop;
  // other values are taken as the target of a symbolic link there.
  const auto home_with_desktop = [&](const std::string& name, const std::string& desktop_is) {
    const std::string folder = homes / name;
    create_directory(folder);
    if (desktop_is == "file") {
      write_file(folder + "/Desktop", "not a folder", false);
    } else {
      EXPECT_EQ(symlink(desktop_is.c_str(), (folder + "/Desktop").c_str()), 0);
    }
    return folder;
  };
  const std::string desktop_file = home_with_desktop("file", "file");
  // A Desktop where nobody may make a folder, root included.
  const std::string locked = home_with_desktop("locked", "/sys");
  // Holds a link to the engine and nothing else, so with this as PATH the engine is found but the
  // program that opens the folder is not.
  TempFolder engine_only;
  EXPECT_EQ(symlink((std::string(STAND_IN_DIR) + "/yt-dlp").c_str(),
                    (engine_only / "yt-dlp").c_str()), 0);
  // Its yt-dlp may be executed, but has neither a "#!" line nor a binary header, so the kernel
  // refuses to run it (ENOEXEC).
  TempFolder not_a_program;
  make_executable(not_a_program / "yt-dlp", "neither a script nor a program\n");
  // Returns a function for own_run that starts a download, waits for the engine to sleep and then
  // sends the signal. The signal is captured by value because the function is called later, after
  // stopped_by has returned.
  const auto stopped_by = [&](int signal) {
    return [this, signal] {
      // Empties the log before the program starts. Otherwise the "sleeping" left by the previous
      // signal row would end the wait before this engine had started.
      write_file(engine_log(), "", false);
      write_list("https://v.example/sleep\n");
      ProgramRun run = program({"MP4"});
      run.environment["LANG"] = "ja_JP.UTF-8";
      RunningProgram running(run);
      // A failure here does not leave the function, so the signal is still sent and the program
      // still waited for.
      if (wait_for_engine_log("sleeping") == 0)
        ADD_FAILURE() << "the engine never slept";
      // A negative number addresses the process group, as a terminal does on Ctrl+C, so other
      // members of the group get the signal as well. This relies on the started program leading a
      // group of its own.
      kill(-running.pid(), signal);
      return running.wait();
    };
  };
  const std::vector<Fault> posix_faults = {
      {"an engine that cannot start", a, {{"PATH", not_a_program.path()}}, {}, {}},
      {"a Desktop that is a file", a, home(desktop_file), {}, {}},
      {"a Desktop nobody may write", a, home(locked), {}, {}},
      {"no opener", a, {{"PATH", engine_only.path()}}, {}, {}},
      {"standard output closed", a, {}, [](ProgramRun* run) {
         run->output = ProgramRun::Output::kClosed;
       }, {}},
      {"a full disk", a, {}, [](ProgramRun* run) { run->output_path = "/dev/full"; }, {}},
      {"a reader that went away", a, {}, [](ProgramRun* run) {
         // With SIGPIPE ignored, a setting that survives exec, writing to the pipe fails with
         // EPIPE. Under the default action the signal would end the program before it could report
         // anything.
         run->output = ProgramRun::Output::kPipeWithoutReader;
         run->ignore_sigpipe = true;
       }, {}},
      {"Ctrl+C", std::nullopt, {}, {}, stopped_by(SIGINT)},
      {"a request to terminate", std::nullopt, {}, {}, stopped_by(SIGTERM)},
      {"the terminal gone", std::nullopt, {}, {}, stopped_by(SIGHUP)},
  };
  faults.insert(faults.end(), posix_faults.begin(), posix_faults.end());
#endif
  // Rows share the work folder, so what an earlier one left has to go before the next is set up.
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    std::remove(list().c_str());
    // On POSIX this removes a folder only if it is empty, which is enough to clear one that a run
    // merely created.
    std::remove(download_folder().c_str());
    if (fault.list)
      write_list(*fault.list);
    ProgramResult result;
    if (fault.own_run) {
      result = fault.own_run();
    } else {
      ProgramRun run = program(fault.args);
      for (const auto& [name, value] : fault.environment)
        run.environment[name] = value;
      // Set after the row's own environment, so that a row cannot change the language by accident.
      run.environment["LANG"] = "ja_JP.UTF-8";
      if (fault.prepare)
        fault.prepare(&run);
      result = run_program(run);
    }
#ifdef _WIN32
    // Has to come before the checks below, which look at characters and not at code page bytes.
    result.err = from_ansi_code_page(result.err);
#endif
    // Without this check a silent run would pass, as the loop below would find no line to object
    // to.
    EXPECT_FALSE(result.err.empty()) << "no report at all";
    size_t start = 0;
    // Visits only lines that end in a newline, and leaves start just past the last one for the
    // check after the loop.
    for (size_t end; (end = result.err.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = result.err.substr(start, end - start);
      // Drops the carriage return of a CRLF line end, which is not part of the text to be judged.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      // A command, alike in every language, stands alone on its line.
      if (line.rfind("    ", 0) != 0) {
        // Lines of advice are indented by two spaces, not four, so they are judged here too. An
        // empty result means nothing in the line was objected to, and the line itself is shown on
        // failure.
        EXPECT_EQ(not_japanese(line), "") << line;
      }
    }
    // For "ab\n" start ends at 3, the size; for "ab\ncd" it also ends at 3 but the size is 5, so
    // the unfinished "cd", which the loop did not judge, is caught here.
    EXPECT_EQ(start, result.err.size()) << "a report that does not end its line";
  }
}
