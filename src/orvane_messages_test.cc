// Every report on standard error that tells the user what to do next, in
// English and in Japanese, byte for byte, as the built program writes it
// (POSIX: the language comes from the locale variables).
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "file_system.h"
#include "orvane_fixture.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> list;  // none: no list at all
  std::map<std::string, std::optional<std::string>> environment;
  std::string english;
  std::string japanese;
};

}  // namespace

class ReportTest : public OrvaneTest {
 protected:
  std::string list() const { return work_ / "youtube_url.txt"; }
  // An empty folder: a home without a Desktop, a PATH without an engine.
  std::string bare() const { return home_ / "bare"; }
};

TEST_F(ReportTest, EachReportInBothLanguages) {
  const std::string L = list();
  const std::string sjis_fix = "iconv -f UTF-8 -t SHIFT_JIS youtube_url.txt > sjis.txt && "
                               "mv sjis.txt youtube_url.txt";
  const std::string desktop = bare() + "/Desktop";
  const std::string a = "https://v.example/a\n";
  const std::string too_long(200 * 1024, 'a');  // more than Linux passes in one argument
  const Case cases[] = {
      {"no argument", {}, std::nullopt, {},
       "orvane: usage: orvane MP3 (audio) or orvane MP4 (video), in the folder that holds "
       "youtube_url.txt\n",
       "orvane: 使い方: youtube_url.txt のあるフォルダーで orvane MP3（音声）または orvane MP4"
       "（動画）\n"},
      {"unknown format", {"mp4"}, a, {},
       "orvane: the format name is MP3 or MP4, in capitals, not \"mp4\"\n",
       "orvane: 形式名は大文字の MP3 か MP4 です（指定されたのは「mp4」）\n"},
      {"no engine", {"MP4"}, a, {{"PATH", bare()}},
       "orvane: cannot find the download engine: yt-dlp is neither on PATH nor beside orvane\n"
       "  install it: sudo apt install yt-dlp (Debian, Ubuntu), or pipx install yt-dlp for the "
       "latest release\n",
       "orvane: ダウンロードエンジンが見つかりません: yt-dlp が PATH にも orvane と同じ"
       "フォルダーにもありません\n"
       "  yt-dlp を入れてください: sudo apt install yt-dlp（Debian、Ubuntu）、または最新版を "
       "pipx install yt-dlp で\n"},
      {"no list", {"MP4"}, std::nullopt, {},
       "orvane: cannot read " + L + ": there is no such file\n"
       "  make it there, one URL per line, saved as Shift_JIS: for example iconv -f UTF-8 -t "
       "SHIFT_JIS my_urls.txt > youtube_url.txt\n",
       "orvane: " + L + " を読めません: そのファイルがありません\n"
       "  そこに作ってください。1 行に 1 つの URL を書き、Shift_JIS で保存します（例: iconv -f "
       "UTF-8 -t SHIFT_JIS my_urls.txt > youtube_url.txt）\n"},
      {"UTF-8 with a byte-order mark", {"MP4"}, "\xEF\xBB\xBF" + a, {},
       "orvane: cannot read " + L + ": line 1, column 1: the list is UTF-8 with a byte-order "
       "mark, not Shift_JIS\n"
       "  save it as Shift_JIS without the mark: sed '1s/^\\xEF\\xBB\\xBF//' youtube_url.txt | "
       "iconv -f UTF-8 -t SHIFT_JIS > sjis.txt && mv sjis.txt youtube_url.txt\n",
       "orvane: " + L + " を読めません: 1 行目 1 文字目: 一覧が Shift_JIS ではなく、BOM 付きの "
       "UTF-8 です\n"
       "  BOM を除いて Shift_JIS で保存し直してください: sed '1s/^\\xEF\\xBB\\xBF//' "
       "youtube_url.txt | iconv -f UTF-8 -t SHIFT_JIS > sjis.txt && mv sjis.txt youtube_url.txt\n"},
      {"UTF-8", {"MP4"}, "https://v.example/a\r\nhttps://v.example/あ\r\n", {},
       "orvane: cannot read " + L + ": line 2, column 19: the list is UTF-8 (\"あ\"), not "
       "Shift_JIS\n  save it as Shift_JIS: " + sjis_fix + "\n",
       "orvane: " + L + " を読めません: 2 行目 19 文字目: 一覧が Shift_JIS ではなく、UTF-8 です"
       "（「あ」）\n  Shift_JIS で保存し直してください: " + sjis_fix + "\n"},
      {"UTF-16", {"MP4"}, std::string("\xFF\xFEh\0t\0", 6), {},
       "orvane: cannot read " + L + ": line 1, column 1: the list is UTF-16, not Shift_JIS\n"
       "  save it as Shift_JIS: iconv -f UTF-16 -t SHIFT_JIS youtube_url.txt > sjis.txt && "
       "mv sjis.txt youtube_url.txt\n",
       "orvane: " + L + " を読めません: 1 行目 1 文字目: 一覧が Shift_JIS ではなく、UTF-16 です\n"
       "  Shift_JIS で保存し直してください: iconv -f UTF-16 -t SHIFT_JIS youtube_url.txt > "
       "sjis.txt && mv sjis.txt youtube_url.txt\n"},
      // あ, 亜, then 髙 in code page 932.
      {"a Windows-only character", {"MP4"}, a + "\n\x82\xA0\x88\x9F\xFB\xFC\n", {},
       "orvane: cannot read " + L + ": line 3, column 3: \"髙\" is a Windows-only character "
       "(code page 932), not Shift_JIS\n"
       "  write \"髙\" with Shift_JIS characters instead, such as (1) for ①, (株) for ㈱, 高 for "
       "髙\n",
       "orvane: " + L + " を読めません: 3 行目 3 文字目: 「髙」は Windows だけの機種依存文字"
       "（コードページ 932）で、Shift_JIS にはありません\n"
       "  「髙」を Shift_JIS にある文字で書き換えてください（① は (1)、㈱ は (株)、髙 は 高 "
       "など）\n"},
      {"a byte of nothing known", {"MP4"}, "abcd\xA0\n", {},
       "orvane: cannot read " + L + ": line 1, column 5: byte 0xA0 is not Shift_JIS\n"
       "  save it as Shift_JIS: " + sjis_fix + "\n",
       "orvane: " + L + " を読めません: 1 行目 5 文字目: バイト 0xA0 は Shift_JIS ではありません\n"
       "  Shift_JIS で保存し直してください: " + sjis_fix + "\n"},
      {"no Desktop", {"MP4"}, a, {{"HOME", bare()}},
       "orvane: cannot create the folder " + desktop + "/orvane: the folder " + desktop +
           " is missing\n"
           "  orvane makes only the last folder, orvane: make " + desktop +
           " first (a Japanese desktop's デスクトップ is not used)\n",
       "orvane: フォルダー " + desktop + "/orvane を作れません: フォルダー " + desktop +
           " がありません\n"
           "  orvane が作るのは最後の orvane フォルダーだけです。先に " + desktop +
           " を作ってください（日本語のデスクトップ環境の「デスクトップ」フォルダーは使いません）\n"},
      {"every download failed", {"MP4"}, "https://v.example/fail1\nhttps://v.example/fail2\n",
       {},
       "orvane: 2 of 2 downloads failed:\n  line 1: https://v.example/fail1\n"
       "  line 2: https://v.example/fail2\n"
       "orvane: every download failed, most likely because the engine is out of date: " +
           std::string(STAND_IN_DIR) + "/yt-dlp is version 2099.01.01; update it: pipx install "
           "yt-dlp (later pipx upgrade yt-dlp), with ~/.local/bin first on PATH\n",
       "orvane: 2 件中 2 件のダウンロードに失敗しました:\n  1 行目: https://v.example/fail1\n"
       "  2 行目: https://v.example/fail2\n"
       "orvane: すべてのダウンロードに失敗しました。いちばん多い原因は古い yt-dlp です。" +
           std::string(STAND_IN_DIR) + "/yt-dlp の版は 2099.01.01 です。更新してください: "
           "pipx install yt-dlp（2 回目からは pipx upgrade yt-dlp）、~/.local/bin を PATH の先頭に\n"},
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
       "orvane: 2 of 2 downloads failed:\n  line 1: " + too_long + "\n  line 2: " + too_long + "\n",
       "orvane: 1 行目: システムが yt-dlp に渡せる長さを超えるため、ダウンロードしません。"
       "youtube_url.txt の 1 行目を直してください\n"
       "orvane: 2 行目: システムが yt-dlp に渡せる長さを超えるため、ダウンロードしません。"
       "youtube_url.txt の 2 行目を直してください\n"
       "orvane: 2 件中 2 件のダウンロードに失敗しました:\n  1 行目: " + too_long + "\n  2 行目: " +
           too_long + "\n"},
  };
  create_directory(bare());
  for (const Case& c : cases) {
    for (const bool japanese : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (japanese ? ", Japanese" : ", English"));
      std::remove(list().c_str());
      if (c.list)
        write_list(*c.list);
      ProgramRun run = program(c.args);
      for (const auto& [name, value] : c.environment)
        run.environment[name] = value;
      if (japanese)
        run.environment["LANG"] = "ja_JP.UTF-8";
      const ProgramResult result = run_program(run);
      EXPECT_EQ(result.err, japanese ? c.japanese : c.english);
    }
  }
}

TEST_F(ReportTest, TheFirstOfTheLocaleVariablesThatIsSetDecides) {
  const struct {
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
    ProgramRun run = program({});
    run.environment["LC_ALL"] = c.lc_all;
    run.environment["LC_MESSAGES"] = c.lc_messages;
    run.environment["LANG"] = c.lang;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.err.rfind(c.japanese ? "orvane: 使い方" : "orvane: usage", 0), 0u)
        << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " "
        << c.lang.value_or("-") << ": " << result.err;
  }
}
