// Tests of the built program, run the way a user runs it: a home folder, a
// working folder holding youtube_url.txt, and a PATH whose yt-dlp and
// desktop opener are the stand-ins from test/.
#include <gtest/gtest.h>

#include <sstream>

#include "expected_output.h"
#include "file_system.h"
#include "run_program.h"
#include "temp_folder.h"

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::string_literals;

namespace {

// On POSIX the desktop opener is a stand-in that logs what it is asked to
// show. On Windows the shell itself takes the request (ShellExecuteW), which
// a test cannot watch: there the final message, printed only once the shell
// has taken it, stands for it.
#ifdef _WIN32
constexpr bool kOpenerWatched = false;
#else
constexpr bool kOpenerWatched = true;
#endif

const std::string kMp3Selector = "bestaudio[ext=mp3]/bestaudio[ext=m4a]/bestaudio";

std::string unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

struct EngineCall {
  std::string cwd;
  std::vector<std::string> args;
  std::string url() const { return args.empty() ? "" : args.back(); }
};

class OrvaneTest : public testing::Test {
 protected:
  OrvaneTest() { create_directory(desktop()); }

  std::string desktop() const { return home_ / "Desktop"; }
  std::string download_folder() const { return desktop() + kPathSeparator + "orvane"; }
  std::string engine_log() const { return logs_ / "engine.log"; }
  std::string opener_log() const { return logs_ / "opener.log"; }

  void write_list(const std::string& bytes) { write_file(work_ / "youtube_url.txt", bytes, false); }

  /// A list of ASCII entries, one per line, CR LF ended.
  void write_entries(const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& entry : entries)
      list += entry + "\r\n";
    write_list(list);
  }

  ProgramRun program(std::vector<std::string> args) const {
    ProgramRun run;
    run.argv = {full_path(ORVANE_EXE)};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.working_folder = work_.path();
    run.environment = {
        {"HOME", home_.path()},
        {"USERPROFILE", home_.path()},
        {"PATH", full_path(STAND_IN_DIR)},
        {"ORVANE_TEST_ENGINE_LOG", engine_log()},
        {"ORVANE_TEST_OPENER_LOG", opener_log()},
    };
    return run;
  }

  ProgramResult run(std::vector<std::string> args) { return run_program(program(args)); }

  std::vector<EngineCall> engine_calls() const {
    std::vector<EngineCall> calls;
    std::istringstream log(read_or_empty(engine_log()));
    std::string line;
    while (std::getline(log, line)) {
      if (line.rfind("start ", 0) == 0)
        calls.emplace_back();
      else if (line.rfind("cwd ", 0) == 0)
        calls.back().cwd = unhex(line.substr(4));
      else if (line.rfind("arg ", 0) == 0)
        calls.back().args.push_back(unhex(line.substr(4)));
    }
    return calls;
  }

  std::vector<std::string> opened_folders() const {
    std::vector<std::string> folders;
    std::istringstream log(read_or_empty(opener_log()));
    std::string line;
    while (std::getline(log, line))
      folders.push_back(unhex(line.substr(5)));
    return folders;
  }

  static std::string read_or_empty(const std::string& path) {
    try {
      return read_file(path);
    } catch (const std::exception&) {
      return "";
    }
  }

  TempFolder home_;
  TempFolder work_;
  TempFolder logs_;
};

std::vector<std::string> engine_args(const std::string& selector, const std::string& url) {
  return {"--ignore-config", "-f", selector, "--", url};
}

}  // namespace

TEST_F(OrvaneTest, DownloadsEveryEntryIntoTheDesktopFolderAndShowsIt) {
  write_list("https://video.example/watch?v=1\r\nhttps://video.example/watch?v=2\r\n");
  const ProgramResult result = run({"MP4"});

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kBanner + header("https://video.example/watch?v=1", "MP4") +
                            kDone + header("https://video.example/watch?v=2", "MP4") +
                            kDone + kFinished);
  const std::vector<EngineCall> calls = engine_calls();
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

TEST_F(OrvaneTest, Mp3ChoosesTheAudioSelectorAndIgnoresFurtherArguments) {
  write_list("https://video.example/a\n");
  const ProgramResult result = run({"MP3", "MP4", "--extra"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://video.example/a", "MP3") + kDone +
                            kFinished);
  const std::vector<EngineCall> calls = engine_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, engine_args(kMp3Selector, "https://video.example/a"));
}

TEST_F(OrvaneTest, WithoutAnArgumentAsksForTheProperWayAndTouchesNothing) {
  // No list file either: it must not be opened.
  const ProgramResult result = run({});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + "正しいフローで実行して下さい" + nl);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(folder_exists(download_folder()));
  EXPECT_TRUE(engine_calls().empty());
}

TEST_F(OrvaneTest, UnknownFormatNamesStopAtTheFirstEntry) {
  for (const std::string format : {"mp3", "Mp4", "MP3 ", "", "WAV"}) {
    SCOPED_TRACE(format);
    write_list("https://video.example/a\nhttps://video.example/b\n");
    const ProgramResult result = run({format});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + header("https://video.example/a", format) +
                              "想定外のフォーマットが指定されました" + nl);
    EXPECT_TRUE(folder_exists(download_folder()));
    EXPECT_TRUE(list_folder(download_folder()).empty());
    EXPECT_TRUE(engine_calls().empty());
    EXPECT_TRUE(opened_folders().empty());
  }
}

TEST_F(OrvaneTest, ListLinesBecomeEntriesUnchanged) {
  const struct {
    std::string bytes;
    std::vector<std::string> entries;
  } cases[] = {
      {"u1\r\nu2\r\n\r\n\r\n", {"u1", "u2"}},
      {"u1\ru2\n", {"u1", "u2"}},
      {"", {""}},
      {"\r\n\n", {""}},
      {"u1\n\nu2", {"u1", "", "u2"}},
      {"  u1\t\n   \n", {"  u1\t", "   "}},
      {"http://x/~a\\b", {"http://x/~a\\b"}},
      {"http://x/\x83\x65\x83\x58\x83\x67\xB1", {"http://x/テストｱ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    write_file(engine_log(), "", false);
    write_list(c.bytes);
    const ProgramResult result = run({"MP4"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    std::string expected = kBanner;
    std::vector<std::string> urls;
    for (const std::string& entry : c.entries)
      expected += header(entry, "MP4") + kDone;
    expected += kFinished;
    EXPECT_EQ(result.out, expected);
    for (const EngineCall& call : engine_calls())
      urls.push_back(call.url());
    EXPECT_EQ(urls, c.entries);
  }
}

TEST_F(OrvaneTest, HostileEntriesReachTheEngineAsOneUnchangedArgument) {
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
      "\x1b[31mred",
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
  for (char c = 1; c < 0x20; ++c) {
    if (c != '\n' && c != '\r')
      kinds.push_back(std::string("ctl") + c + "x");
  }
  std::vector<std::string> entries;
  for (const std::string& kind : kinds) {
    entries.push_back(kind);
    entries.push_back("https://v.example/watch?v=" + kind);
    entries.push_back(" -" + kind + " ");
  }
  entries.push_back(std::string(30000, 'a'));  // fits on every system
  entries.push_back("https://v.example/" + std::string(64 * 1024 - 18, 'b'));
#ifdef _WIN32
  const size_t kLongestPassed = 32000;  // a Windows command line is shorter
#else
  entries.push_back(std::string(200 * 1024, 'c'));  // more than Linux passes in one argument
  const size_t kLongestPassed = 128 * 1024 - 1;
#endif
  write_entries(entries);

  const ProgramResult result = run({"MP4"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string expected = kBanner;
  std::vector<std::vector<std::string>> passed;
  for (const std::string& entry : entries) {
    const bool fits = entry.size() <= kLongestPassed;
    expected += header(entry, "MP4") + (fits ? kDone : kFailed);
    if (fits)
      passed.push_back(engine_args("best", entry));
  }
  EXPECT_TRUE(result.out == expected + kFinished) << "the output differs";
  std::vector<std::vector<std::string>> seen;
  for (const EngineCall& call : engine_calls())
    seen.push_back(call.args);
  EXPECT_TRUE(seen == passed) << "the engine saw other arguments";

  for (const std::string& name : list_folder(download_folder()))
    EXPECT_EQ(name.rfind("download-", 0), 0u) << name;
  EXPECT_EQ(list_folder(download_folder()).size(), passed.size());
  EXPECT_EQ(list_folder(work_.path()), std::vector<std::string>{"youtube_url.txt"});
  EXPECT_EQ(list_folder(home_.path()), std::vector<std::string>{"Desktop"});
  EXPECT_EQ(list_folder(desktop()), std::vector<std::string>{"orvane"});
}

TEST_F(OrvaneTest, EachDownloadReportsItsOwnOutcomeAndTheBatchGoesOn) {
  write_list("https://v.example/ok1\nhttps://v.example/fail\nhttps://v.example/crash\n"
             "x\0y\nhttps://v.example/ok2\n"s);
  const ProgramResult result = run({"MP4"});

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/ok1", "MP4") + kDone +
                            header("https://v.example/fail", "MP4") + kFailed +
                            header("https://v.example/crash", "MP4") + kFailed +
                            header("x\0y"s, "MP4") + kFailed +
                            header("https://v.example/ok2", "MP4") + kDone +
                            kFinished);
  // An entry with a NUL in it cannot be passed on: the engine never sees it.
  EXPECT_EQ(engine_calls().size(), 4u);
  if (kOpenerWatched) {
    EXPECT_EQ(opened_folders().size(), 1u);
  }
}

TEST_F(OrvaneTest, TheEnginesOwnOutputLandsBetweenOurLines) {
  write_list("https://v.example/print\n");
  ProgramRun piped = program({"MP4"});
  piped.through_pipe = true;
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
  EXPECT_EQ(list_folder(download_folder()).size(), 2u);
}

TEST_F(OrvaneTest, ABadListStopsTheRunBeforeTheFolderIsMade) {
  const struct {
    std::optional<std::string> bytes;
    std::string report;
  } cases[] = {
      {std::nullopt, "orvane: cannot read youtube_url.txt: "},
      {"\xEF\xBB\xBFhttps://v.example/a\n",
       "orvane: cannot read youtube_url.txt: invalid Shift_JIS byte sequence at byte offset 0" + nl},
      {"https://v.example/a\n\x87\x40\n",
       "orvane: cannot read youtube_url.txt: invalid Shift_JIS byte sequence at byte offset 20" + nl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    if (c.bytes)
      write_list(*c.bytes);
    const ProgramResult result = run({"MP4"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err.rfind(c.report, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find(nl), result.err.size() - nl.size()) << "one line";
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
  EXPECT_EQ(result.err.rfind("orvane: cannot create the folder " + download_folder() + ": ", 0), 0u)
      << result.err;
  EXPECT_EQ(read_file(download_folder()), "not a folder");

  // No Desktop folder at all.
  TempFolder bare_home;
  ProgramRun no_desktop = program({"MP4"});
  no_desktop.environment["HOME"] = bare_home.path();
  no_desktop.environment["USERPROFILE"] = bare_home.path();
  result = run_program(no_desktop);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("cannot create the folder"), std::string::npos) << result.err;
  EXPECT_TRUE(list_folder(bare_home.path()).empty());
  EXPECT_TRUE(engine_calls().empty());
}

TEST_F(OrvaneTest, AHomeFolderInJapaneseWorks) {
  const std::string home = home_ / "ユーザー太郎";
  create_directory(home);
  create_directory(home + kPathSeparator + "Desktop");
  write_list("https://v.example/a\n");
  ProgramRun japanese = program({"MP4"});
  japanese.environment["HOME"] = home;
  japanese.environment["USERPROFILE"] = home;
  const ProgramResult result = run_program(japanese);
  const std::string folder = home + kPathSeparator + "Desktop" + kPathSeparator + "orvane";
  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_EQ(engine_calls().size(), 1u);
  EXPECT_EQ(engine_calls()[0].cwd, folder);
  EXPECT_EQ(list_folder(folder).size(), 1u);
  EXPECT_EQ(result.out.substr(result.out.size() - kFinished.size()), kFinished);
  if (kOpenerWatched) {
    EXPECT_EQ(opened_folders(), std::vector<std::string>{folder});
  }
}

TEST_F(OrvaneTest, MissingEngineStopsTheRunBeforeTheBanner) {
  TempFolder empty_path;
  ProgramRun no_engine = program({"MP4"});
  no_engine.environment["PATH"] = empty_path.path();
  const ProgramResult result = run_program(no_engine);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "orvane: cannot find the download engine: yt-dlp is neither beside orvane nor on PATH" +
                nl);
}

#ifndef _WIN32
TEST_F(OrvaneTest, WithoutAHomeTheFolderIsMadeBelowTheStartFolder) {
  // "~/Desktop" is then a path relative to where the program started; every
  // entry must still land in the same folder.
  create_directory(work_ / "~");
  create_directory(work_ / "~/Desktop");
  write_list("https://v.example/a\nhttps://v.example/b\n");
  ProgramRun no_home = program({"MP4"});
  no_home.environment["HOME"] = std::nullopt;
  const ProgramResult result = run_program(no_home);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::string folder = work_ / "~/Desktop/orvane";
  const std::vector<EngineCall> calls = engine_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].cwd, folder);
  EXPECT_EQ(calls[1].cwd, folder);
  EXPECT_EQ(opened_folders(), std::vector<std::string>{folder});
}

TEST_F(OrvaneTest, ARenamedCopyKeepsItsNameAndPrefersTheEngineBesideIt) {
  TempFolder install;
  const std::string copy = install / "renamed-tool";
  const std::string engine = install / "yt-dlp";
  write_file(copy, read_file(ORVANE_EXE), false);
  write_file(engine, read_file(std::string(STAND_IN_DIR) + "/yt-dlp"), false);
  chmod(copy.c_str(), 0755);
  chmod(engine.c_str(), 0755);
  write_list("https://v.example/a\n");
  ProgramRun renamed = program({"MP4"});
  renamed.argv[0] = copy;
  // PATH's engine would fail this entry; the one beside the program does not.
  write_file(logs_ / "yt-dlp", "#!/bin/sh\nexit 1\n", false);
  chmod((logs_ / "yt-dlp").c_str(), 0755);
  renamed.environment["PATH"] = logs_.path() + ":" + STAND_IN_DIR;
  const ProgramResult result = run_program(renamed);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone +
                            kFinished);
  EXPECT_EQ(engine_calls()[0].cwd, download_folder());
}

TEST_F(OrvaneTest, AnOpenerThatCannotStartStopsTheRunWithoutTheFinalMessage) {
  TempFolder engine_only;
  write_file(engine_only / "yt-dlp", read_file(std::string(STAND_IN_DIR) + "/yt-dlp"), false);
  chmod((engine_only / "yt-dlp").c_str(), 0755);
  write_list("https://v.example/a\n");
  ProgramRun no_opener = program({"MP4"});
  no_opener.environment["PATH"] = engine_only.path();
  const ProgramResult result = run_program(no_opener);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone);
  EXPECT_EQ(result.err.rfind("orvane: cannot start xdg-open: ", 0), 0u) << result.err;
}

namespace {

// Waits until the stand-in engine says it sleeps, and returns its pid.
int wait_until_engine_sleeps(const std::string& log) {
  for (;;) {
    std::string text;
    try {
      text = read_file(log);
    } catch (const std::exception&) {
    }
    const size_t at = text.find("sleeping ");
    if (at != std::string::npos)
      return std::stoi(text.substr(at + 9));
    usleep(10 * 1000);
  }
}

}  // namespace

TEST_F(OrvaneTest, AnInterruptionEndsTheRunAndLeavesNoEngineBehind) {
  const struct {
    int signal;
    bool whole_group;  // as Ctrl+C in a terminal does
    int exit_status;
    std::string report;
  } cases[] = {
      {SIGINT, true, 130, "orvane: interrupted (SIGINT)"},
      {SIGTERM, false, 143, "orvane: interrupted: asked to terminate (SIGTERM)"},
      {SIGHUP, false, 129, "orvane: interrupted: the terminal went away (SIGHUP)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    write_file(engine_log(), "", false);
    write_list("https://v.example/ok\nhttps://v.example/sleep\nhttps://v.example/after\n");
    RunningProgram running(program({"MP4"}));
    const int engine = wait_until_engine_sleeps(engine_log());
    kill(c.whole_group ? -running.pid() : running.pid(), c.signal);
    const ProgramResult result = running.wait();

    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.out, kBanner + header("https://v.example/ok", "MP4") + kDone +
                              header("https://v.example/sleep", "MP4"));
    EXPECT_EQ(result.err, c.report + nl);
    EXPECT_EQ(kill(engine, 0), -1) << "the engine still runs";
    EXPECT_EQ(engine_calls().size(), 2u);
    EXPECT_TRUE(opened_folders().empty());
  }
}
#endif

#ifdef _WIN32
#include <windows.h>

#include "error.h"
#include "open_folder.h"

TEST_F(OrvaneTest, TheHomeFolderComesFromUserProfileElseHomeDriveAndHomePath) {
  write_list("https://v.example/a\n");
  // HOMEDRIVE + HOMEPATH when USERPROFILE is not set; a missing HOMEDRIVE
  // counts as empty.
  const std::string drive = home_.path().substr(0, 2);
  const std::string rest = home_.path().substr(2);
  ProgramRun split = program({"MP4"});
  split.environment["USERPROFILE"] = std::nullopt;
  split.environment["HOMEDRIVE"] = drive;
  split.environment["HOMEPATH"] = rest;
  ProgramResult result = run_program(split);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_EQ(engine_calls().size(), 1u);
  EXPECT_EQ(engine_calls()[0].cwd, download_folder());

  // A USERPROFILE that is set counts, even when empty: "/Desktop\orvane".
  ProgramRun empty = program({"MP4"});
  empty.environment["USERPROFILE"] = "";
  result = run_program(empty);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err.rfind("orvane: cannot create the folder \\Desktop\\orvane: ", 0), 0u)
      << result.err;

  // Neither: "~/Desktop" below the start folder.
  create_directory(work_ / "~");
  create_directory(work_ / "~\\Desktop");
  ProgramRun none = program({"MP4"});
  none.environment["USERPROFILE"] = std::nullopt;
  none.environment["HOMEPATH"] = std::nullopt;
  none.environment["HOMEDRIVE"] = std::nullopt;
  result = run_program(none);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(engine_calls().back().cwd, work_ / "~\\Desktop\\orvane");
}

TEST_F(OrvaneTest, OnlyAnExeCountsAsTheEngine) {
  // A batch file would run through cmd.exe, which reads the URL its own way.
  TempFolder scripts;
  for (const std::string name : {"yt-dlp.bat", "yt-dlp.cmd", "yt-dlp.exe.bat", "yt-dlp"})
    write_file(scripts / name, "@echo pwned > pwned.txt\r\n", false);
  write_list("https://v.example/a\n");
  ProgramRun batch = program({"MP4"});
  batch.environment["PATH"] = scripts.path();
  const ProgramResult result = run_program(batch);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("cannot find the download engine"), std::string::npos);
}

TEST_F(OrvaneTest, CtrlCEndsTheRunAndLeavesNoEngineBehind) {
  // Ctrl+C goes to every process on the console: this test, orvane and the
  // engine. Wine delivers it only when its console is a terminal, so the
  // Windows suite runs this test again under a pseudo-terminal.
  write_list("https://v.example/ok\nhttps://v.example/sleep\nhttps://v.example/after\n");
  RunningProgram running(program({"MP4"}));
  while (read_or_empty(engine_log()).find("sleeping") == std::string::npos)
    Sleep(10);
  SetConsoleCtrlHandler(nullptr, TRUE);  // this test ignores it
  const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  if (!sent)
    GTEST_SKIP() << "no console to send Ctrl+C on (error " << GetLastError() << ")";
  const ProgramResult result = running.wait();
  SetConsoleCtrlHandler(nullptr, FALSE);

  EXPECT_EQ(static_cast<DWORD>(result.exit_status), STATUS_CONTROL_C_EXIT);
  EXPECT_EQ(result.out, kBanner + header("https://v.example/ok", "MP4") + kDone +
                            header("https://v.example/sleep", "MP4"));
  EXPECT_EQ(result.err, "orvane: interrupted (Ctrl+C)" + nl);
  EXPECT_EQ(read_or_empty(engine_log()).find("woke"), std::string::npos) << read_or_empty(engine_log());
  EXPECT_EQ(engine_calls().size(), 2u);
}

TEST(OpenFolder, AFolderTheShellCannotOpenIsAnError) {
  TempFolder folder;
  EXPECT_THROW(open_folder(folder / "missing"), RunError);
}
#endif
