// Tests of the built program that hold on every platform. Platform-only
// ones are in orvane_posix_test.cc and orvane_win_test.cc.
#include <gtest/gtest.h>

#include <algorithm>

#include "file_system.h"
#include "orvane_fixture.h"

using namespace std::string_literals;

namespace {

// On POSIX the desktop opener is a stand-in that logs what it is asked to
// show. On Windows the shell itself takes the request, which a test cannot
// watch: there the final message, printed only once the shell has taken
// it, stands for it.
#ifdef _WIN32
constexpr bool kOpenerWatched = false;
#else
// A constant, not a macro, so the checks it guards are compiled on every platform, even where they
// never run.
constexpr bool kOpenerWatched = true;
#endif

}  // namespace

// Compares both streams whole, so a missing, repeated or misplaced line fails: the banner comes
// once, then a header and an outcome for each entry in list order, then the final message. The CR
// of each CRLF must not end up in the URL.
TEST_F(OrvaneTest, DownloadsEveryEntryIntoTheDesktopFolderAndShowsIt) {
  write_list("https://video.example/watch?v=1\r\nhttps://video.example/watch?v=2\r\n");
  const ProgramResult result = run({"MP4"});

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kBanner + header("https://video.example/watch?v=1", "MP4") +
                            kDone + header("https://video.example/watch?v=2", "MP4") +
                            kDone + kFinished);
  const std::vector<EngineCall> calls = engine_calls();
  // Fatal, because the lines below index the calls: with fewer than two they would read past the
  // end of the vector.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, engine_args("best", "https://video.example/watch?v=1"));
  EXPECT_EQ(calls[1].args, engine_args("best", "https://video.example/watch?v=2"));
  EXPECT_EQ(calls[0].cwd, download_folder());
  EXPECT_EQ(calls[1].cwd, download_folder());
  EXPECT_EQ(list_folder(download_folder()).size(), 2u);
  if (kOpenerWatched) {
    EXPECT_EQ(opened_folders(), std::vector<std::string>{download_folder()});
  }
}

// The first argument alone picks the format: the MP4 after it changes neither the header nor the
// selector, and --extra is no error.
TEST_F(OrvaneTest, Mp3ChoosesTheAudioSelectorAndIgnoresFurtherArguments) {
  write_list("https://video.example/a\n");
  const ProgramResult result = run({"MP3", "MP4", "--extra"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://video.example/a", "MP3") + kDone +
                            kFinished);
  const std::vector<EngineCall> calls = engine_calls();
  ASSERT_EQ(calls.size(), 1u);
  // The audio selector takes the place that "best" has for MP4; the rest of the engine's arguments
  // is the same.
  EXPECT_EQ(calls[0].args, engine_args(kMp3Selector, "https://video.example/a"));
}

TEST_F(OrvaneTest, WithoutAnArgumentAsksForTheProperWayAndTouchesNothing) {
  // No list file either: it must not be opened.
  const ProgramResult result = run({});
  // A missing argument is answered with advice on both streams, yet the exit status is 0. A run
  // that had tried to read the absent list would have ended with status 1 and a report of it.
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + "正しいフローで実行して下さい" + nl);
  EXPECT_EQ(result.err, "orvane: usage: orvane MP3 (audio) or orvane MP4 (video), in the folder "
                        "that holds youtube_url.txt" + nl);
  EXPECT_FALSE(folder_exists(download_folder()));
  EXPECT_TRUE(engine_calls().empty());
}

// Format names are compared exactly, so case and a trailing space count. The name is judged only
// after the folder is made and the first header is printed, which is why that header is expected
// and the one for entry b is not.
TEST_F(OrvaneTest, UnknownFormatNamesStopAtTheFirstEntry) {
  // The empty string is an argument that was given, so it counts as an unknown format and does not
  // bring up the usage line that a run without arguments prints.
  for (const std::string format : {"mp3", "Mp4", "MP3 ", "", "WAV"}) {
    SCOPED_TRACE(format);
    write_list("https://video.example/a\nhttps://video.example/b\n");
    const ProgramResult result = run({format});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + header("https://video.example/a", format) +
                              "想定外のフォーマットが指定されました" + nl);
    EXPECT_EQ(result.err,
              "orvane: the format name is MP3 or MP4, in capitals, not \"" + format + "\"" + nl);
    EXPECT_TRUE(folder_exists(download_folder()));
    EXPECT_TRUE(list_folder(download_folder()).empty());
    EXPECT_TRUE(engine_calls().empty());
    EXPECT_TRUE(opened_folders().empty());
  }
}

TEST_F(OrvaneTest, ListLinesReachTheEngineAsUtf8Entries) {
  // How lines are split is url_list_test.cc's; here, that the list's lines
  // reach the engine each as one UTF-8 argument, and the terminal as text.
  write_list("http://x/\x83\x65\x83\x58\x83\x67\xB1 ~a\\b\r\n\r\n  u2\t\r\n");
  // The Shift_JIS pairs 83 65, 83 58 and 83 67 are テ, ス and ト, and the single byte B1 is the
  // half-width ｱ. The blank line is an entry of its own, outer spaces and tabs stay, and the final
  // line end starts no fourth entry.
  const std::vector<std::string> entries = {"http://x/テストｱ ~a\\b", "", "  u2\t"};
  const ProgramResult result = run({"MP4"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string expected = kBanner;
  std::vector<std::string> urls;
  for (const std::string& entry : entries)
    expected += header(entry, "MP4") + kDone;
  EXPECT_EQ(result.out, expected + kFinished);
  for (const EngineCall& call : engine_calls())
    urls.push_back(call.url());
  // Comparing whole vectors checks the number and order of the calls along with their text.
  EXPECT_EQ(urls, entries);
}

TEST_F(OrvaneTest, HostileEntriesReachTheEngineAsOneUnchangedArgument) {
  // Each entry means something to a POSIX shell, to cmd.exe, to an option parser or to the quoting
  // of a Windows command line. The last two end in a backslash and in a quote after backslashes,
  // where wrong quoting would swallow the closing quote or split the argument.
  const std::vector<std::string> entries = {
      "https://v.example/watch?v=1&t=2; touch pwned1",
      "$(touch pwned2)",
      "`touch pwned3`",
      "-o /tmp/orvane-pwned4",
      "--exec touch pwned5",
      "--ignore-config",
      "a \"quoted\" 'word'",
      "%PATH% ^& | < > !x!",
      "c:\\trailing\\",
      "\\\\\"",
  };
  write_entries(entries);
  const ProgramResult result = run({"MP4"});

  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::vector<EngineCall> calls = engine_calls();
  ASSERT_EQ(calls.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(calls[i].args, engine_args("best", entries[i]));
  // Only the engine's own files, and nothing beside the list.
  for (const std::string& name : list_folder(download_folder()))
    EXPECT_EQ(name.rfind("download-", 0), 0u) << name;
  // A touch command run from the start folder would leave its file here, so the list must still be
  // alone.
  EXPECT_EQ(list_folder(work_.path()), std::vector<std::string>{"youtube_url.txt"});
  EXPECT_EQ(list_folder(desktop()), std::vector<std::string>{"orvane"});
}

TEST_F(OrvaneTest, AHostileListAtScaleReachesTheEngineUnchangedAndMakesNothingElse) {
  // Every kind of entry a shell, a command line or an option parser would
  // read into something else, in several spellings each.
  std::vector<std::string> kinds = {
      "; touch pwned", "| touch pwned", "&& touch pwned", "$(touch pwned)", "`touch pwned`",
      "> pwned", "< /etc/passwd", "'", "\"", "\\\"", "\\", "-o pwned.%(ext)s",
      "--exec touch pwned", "--config-location pwned", "-", "--", "%PATH%", "%USERPROFILE%",
      "!PATH!", "^&^|", "a\tb", "*", "~", "$HOME", "${HOME}", "\x7f\x7f",
  };
  // Starts at 1 because NUL has a test of its own below, and skips LF and CR because they would
  // end the line. That adds 29 kinds to the 26 above.
  for (char c = 1; c < 0x20; ++c) {
    if (c != '\n' && c != '\r')
      kinds.push_back(std::string("ctl") + c + "x");
  }
  std::vector<std::string> entries;
  // Three spellings of each of the 55 kinds give 165 entries: bare, inside a URL, and after a
  // space and a dash with a space at the end, which also shows that nothing is trimmed.
  for (const std::string& kind : kinds) {
    entries.push_back(kind);
    entries.push_back("https://v.example/watch?v=" + kind);
    entries.push_back(" -" + kind + " ");
  }
  entries.push_back(std::string(30000, 'a'));  // fits on every system
  // The prefix is 18 bytes long, so the entry is exactly 64 KiB: it passes on Linux and is too
  // long for Windows.
  entries.push_back("https://v.example/" + std::string(64 * 1024 - 18, 'b'));
#ifdef _WIN32
  const size_t kLongestPassed = 32000;  // a Windows command line is shorter
#else
  entries.push_back(std::string(200 * 1024, 'c'));  // more than Linux passes in one argument
  // Linux counts the final NUL in its limit of 128 KiB for one argument, which leaves 131071 bytes
  // for the entry.
  const size_t kLongestPassed = 128 * 1024 - 1;
#endif
  write_entries(entries);

  const ProgramResult result = run({"MP4"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string expected = kBanner;
  std::vector<std::vector<std::string>> passed;
  // Works out the expected output and the expected engine calls in one pass. An entry that cannot
  // be passed still gets its header and a failure line, and the run goes on to the next.
  for (const std::string& entry : entries) {
    // The engine echoes its URL: control characters but tab never reach it.
    const bool controls = std::any_of(entry.begin(), entry.end(), [](unsigned char c) {
      // The unsigned parameter keeps bytes from 0x80 up, as in UTF-8 text, from turning negative
      // and counting as control characters.
      return (c < 0x20 && c != '\t') || c == 0x7f;
    });
    const bool passes = entry.size() <= kLongestPassed && !controls;
    // Shown with its control characters made visible, as ^[ for ESC.
    std::string shown;
    for (const char c : entry) {
      // Flipping bit 0x40 gives the caret form: 0x01 becomes ^A and 0x7F becomes ^?. Tab is left
      // as it is, both here and in the test for what may be passed.
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
        shown += {'^', static_cast<char>(c ^ 0x40)};
      else
        shown.push_back(c);
    }
    expected += header(shown, "MP4") + (passes ? kDone : kFailed);
    if (passes)
      passed.push_back(engine_args("best", entry));
  }
  // EXPECT_EQ would print both texts when they differ, and each holds the long entries in full.
  EXPECT_TRUE(result.out == expected + kFinished) << "the output differs";
  std::vector<std::vector<std::string>> seen;
  for (const EngineCall& call : engine_calls())
    seen.push_back(call.args);
  EXPECT_TRUE(seen == passed) << "the engine saw other arguments";

  for (const std::string& name : list_folder(download_folder()))
    EXPECT_EQ(name.rfind("download-", 0), 0u) << name;
  // One file for each entry passed: refused entries leave none.
  EXPECT_EQ(list_folder(download_folder()).size(), passed.size());
  EXPECT_EQ(list_folder(work_.path()), std::vector<std::string>{"youtube_url.txt"});
  EXPECT_EQ(list_folder(home_.path()), std::vector<std::string>{"Desktop"});
  EXPECT_EQ(list_folder(desktop()), std::vector<std::string>{"orvane"});
}

TEST_F(OrvaneTest, EachDownloadReportsItsOwnOutcomeAndFailuresAreSummedUpAtTheEnd) {
  write_list("https://v.example/ok1\nhttps://v.example/fail\nhttps://v.example/crash\n"
             "x\0y\n\nhttps://v.example/fail\x1b[2J\nhttps://v.example/ok2\n"s);
  const ProgramResult result = run({"MP4"});

  // Failed downloads do not change the exit status: they show only in the outcome lines and in the
  // summary on standard error.
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/ok1", "MP4") + kDone +
                            header("https://v.example/fail", "MP4") + kFailed +
                            header("https://v.example/crash", "MP4") + kFailed +
                            header("x^@y", "MP4") + kFailed +
                            header("", "MP4") + kDone +
                            header("https://v.example/fail^[[2J", "MP4") + kFailed +
                            header("https://v.example/ok2", "MP4") + kDone + kFinished);
  // Line numbers are the list's; the entries' control characters are shown
  // visibly on both streams, which are often a terminal, even through a pipe.
  EXPECT_EQ(result.err, "orvane: line 4: the entry holds a NUL byte, so it is not downloaded; "
                        "fix line 4 of youtube_url.txt" + nl +
                        "orvane: line 6: the entry holds control characters, so it is not "
                        "downloaded; fix line 6 of youtube_url.txt" + nl +
                            "orvane: 4 of 7 downloads failed:" + nl +
                            "  line 2: https://v.example/fail" + nl +
                            "  line 3: https://v.example/crash" + nl +
                            "  line 4: x^@y" + nl +
                            "  line 6: https://v.example/fail^[[2J" + nl);
  // An entry with a NUL or an ESC in it is not passed on: the engine never
  // sees it, and standard error names its line.
  EXPECT_EQ(engine_calls().size(), 5u);
  // The folder is shown once for the whole run, even though some downloads failed.
  if (kOpenerWatched) {
    EXPECT_EQ(opened_folders().size(), 1u);
  }
}

TEST_F(OrvaneTest, TheEnginesOwnOutputLandsBetweenOurLines) {
  write_list("https://v.example/print\n");
  ProgramRun piped = program({"MP4"});
  // Orvane and the engine write to the same pipe. A header still held in orvane's buffer when the
  // engine starts would come out after the engine's text, so this order holds only if it is
  // written out first.
  piped.output = ProgramRun::Output::kPipe;
  const ProgramResult result = run_program(piped);
  EXPECT_EQ(result.out, kBanner + header("https://v.example/print", "MP4") +
                            "engine says hello" + nl + kDone + kFinished);
}

TEST_F(OrvaneTest, AnExistingFolderIsReusedAndItsFilesStay) {
  create_directory(download_folder());
  write_file(download_folder() + kPathSeparator + "earlier.mp4", "earlier", false);
  write_list("https://v.example/new\n");
  const ProgramResult result = run({"MP4"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(download_folder() + kPathSeparator + "earlier.mp4"), "earlier");
  // The earlier file and the new download.
  EXPECT_EQ(list_folder(download_folder()).size(), 2u);
}

TEST_F(OrvaneTest, ABadListStopsTheRunBeforeTheFolderIsMade) {
  const std::string list = work_ / "youtube_url.txt";
  // No bytes means that no list is written. That case has to come first, since each later one
  // leaves a list behind. The last case is 1048577 bytes long, one more than 1 MiB.
  const struct {
    std::optional<std::string> bytes;
    std::string report;
  } cases[] = {
      {std::nullopt, "orvane: cannot read " + list + ": there is no such file" + nl + "  make it"},
      {"\xEF\xBB\xBFhttps://v.example/a\n",
       "orvane: cannot read " + list + ": line 1, column 1: the list is UTF-8 with a byte-order "
       "mark, not Shift_JIS" + nl + "  save it as Shift_JIS"},
      {"https://v.example/a\n\x87\x40\n",
       "orvane: cannot read " + list + ": line 2, column 1: \"①\" is a Windows-only character "
       "(code page 932), not Shift_JIS" + nl + "  \"①\" is not in Shift_JIS: this writes it"},
      {"https://v.example/a\n" + std::string((1 << 20) + 1, 'x') + "\n",
       "orvane: cannot read " + list + ": line 2 is longer than 1 MiB" + nl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    if (c.bytes)
      write_list(*c.bytes);
    const ProgramResult result = run({"MP4"});
    EXPECT_EQ(result.exit_status, 1);
    // The banner is out before the list is read, so it is the only output.
    EXPECT_EQ(result.out, kBanner);
    // A search with rfind from position 0 matches only at the start, so the report must open the
    // text while the advice after it may go on.
    EXPECT_EQ(result.err.rfind(c.report, 0), 0u) << result.err;
    // What failed, then what to do, indented.
    EXPECT_EQ(result.err.find(nl + "orvane: "), std::string::npos) << "one report";
    EXPECT_FALSE(folder_exists(download_folder()));
  }
}

TEST_F(OrvaneTest, AFolderThatCannotBeMadeStopsTheRunBeforeAnyDownload) {
  write_list("https://v.example/a\n");
  // A file where the folder should be: it stays as it is.
  write_file(download_folder(), "not a folder", false);
  ProgramResult result = run({"MP4"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, kBanner);
  // The expected text stops at the colon, because the system's reason after it differs between
  // platforms.
  EXPECT_EQ(result.err.rfind("orvane: cannot create the folder " + download_folder() + ": ", 0), 0u)
      << result.err;
  EXPECT_EQ(read_file(download_folder()), "not a folder");

  // No Desktop folder at all.
  TempFolder bare_home;
  ProgramRun no_desktop = program({"MP4"});
  // HOME is what POSIX systems use and USERPROFILE what Windows uses; setting both lets one test
  // serve each platform.
  no_desktop.environment["HOME"] = bare_home.path();
  no_desktop.environment["USERPROFILE"] = bare_home.path();
  result = run_program(no_desktop);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("cannot create the folder"), std::string::npos) << result.err;
  // Orvane makes only its own folder, never a missing Desktop above it.
  EXPECT_TRUE(list_folder(bare_home.path()).empty());
  // The engine's log gathers calls across runs, so this covers both of the runs above.
  EXPECT_TRUE(engine_calls().empty());
}

TEST_F(OrvaneTest, AHomeFolderInJapaneseWorks) {
  const std::string home = home_ / "ユーザー太郎";
  create_directory(home);
  // The Desktop folder has to be there already, as the test above shows.
  create_directory(home + kPathSeparator + "Desktop");
  write_list("https://v.example/a\n");
  ProgramRun japanese = program({"MP4"});
  japanese.environment["HOME"] = home;
  japanese.environment["USERPROFILE"] = home;
  const ProgramResult result = run_program(japanese);
  const std::string folder = home + kPathSeparator + "Desktop" + kPathSeparator + "orvane";
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::vector<EngineCall> calls = engine_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].cwd, folder);
  EXPECT_EQ(list_folder(folder).size(), 1u);
  // Fatal, because with shorter output the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(result.out.size(), kFinished.size());
  EXPECT_EQ(result.out.substr(result.out.size() - kFinished.size()), kFinished);
  if (kOpenerWatched) {
    EXPECT_EQ(opened_folders(), std::vector<std::string>{folder});
  }
}

// No list is written here either: the engine is looked for first, so the report is about the
// engine and not about the list.
TEST_F(OrvaneTest, MissingEngineStopsTheRunBeforeTheBanner) {
  TempFolder empty_path;
  ProgramRun no_engine = program({"MP4"});
  no_engine.environment["PATH"] = empty_path.path();
  const ProgramResult result = run_program(no_engine);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
#ifdef _WIN32
  const std::string report =
      "orvane: cannot find the download engine: yt-dlp.exe is neither beside orvane.exe nor on "
      "PATH" + nl + "  download yt-dlp.exe from https://github.com/yt-dlp/yt-dlp/releases/latest";
#else
  const std::string report =
      "orvane: cannot find the download engine: yt-dlp is neither on PATH nor beside orvane" + nl +
      "  install its latest release (Debian, Ubuntu)";
#endif
  EXPECT_EQ(result.err.rfind(report, 0), 0u) << result.err;
}
