// The commands orvane's reports give, pasted as a user pastes them: into
// bash on Linux, into cmd on Windows, in the folder where orvane ran.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file_system.h"
#include "orvane_fixture.h"
#include "report_commands.h"
#include "temp_folder.h"
#ifdef _WIN32
#include "wide_text_win.h"
#endif

class PasteTest : public OrvaneTest {
 protected:
  std::string list() const { return work_ / "youtube_url.txt"; }
  // An empty folder: a PATH without an engine.
  std::string bare() const { return home_ / "bare"; }
};

#ifndef _WIN32
namespace {

// A user who is not root, and not nobody: a test elsewhere counts nobody's
// processes against a limit, and runs beside these.
const char kOtherUser[] = "--reuid=65533";
const char kOtherGroup[] = "--regid=65533";

// A shell command that an install stands for: checked as text, not run.
bool is_install(const std::string& command) {
  for (const char* first : {"sudo ", "apt ", "pipx ", "export PATH="})
    if (command.rfind(first, 0) == 0)
      return true;
  return false;
}

}  // namespace

// Each fault that orvane gives commands for, in both languages: every
// command it prints is pasted into bash in the folder where orvane ran,
// with the same HOME; run again, orvane gets past the fault, and the engine
// receives the URL the user meant. Installs (apt, pipx) are checked as
// text; the test then puts the installed program on PATH itself.
TEST_F(PasteTest, EveryCommandItPrintsWorksWhenPasted) {
  const std::string cat_utf8 = "https://v.example/猫の動画";
  const std::string cat_sjis = "https://v.example/\x94\x4C\x82\xCC\x93\xAE\x89\xE6";
  const std::string utf16 = std::string("\xFF\xFEh\0t\0t\0p\0:\0/\0/\0v\0/\0\x2B\x73\n\0", 24);
  const std::string sudo = geteuid() == 0 ? "" : "sudo ";
  TempFolder engine_only;  // a PATH with the engine and without the opener
  EXPECT_EQ(symlink((std::string(STAND_IN_DIR) + "/yt-dlp").c_str(),
                    (engine_only / "yt-dlp").c_str()), 0);
  struct Fault {
    const char* name;
    std::string list;
    std::function<void(const std::string& home)> prepare;
    std::string meant;  // the URL the engine should get
    std::vector<std::string> installs = {};  // the commands that are not run
    std::optional<std::string> path = std::nullopt;  // PATH until the installs are done
  };
  const auto nothing = [](const std::string&) {};
  const std::vector<Fault> faults = {
      {"no list", "", [&](const std::string&) {
         std::remove(list().c_str());
         write_file(work_ / "my urls.txt", cat_utf8 + "\n", false);
       }, cat_utf8},
      {"the list named youtube_url.txt.txt", "", [&](const std::string&) {
         std::remove(list().c_str());
         write_file(list() + ".txt", cat_sjis + "\n", false);
       }, cat_utf8},
      // It would also decode as Shift_JIS, to another URL.
      {"UTF-8", cat_utf8 + "\r\n", nothing, cat_utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + cat_utf8 + "\n", nothing, cat_utf8},
      {"UTF-16", utf16, nothing, "http://v/猫"},
      {"UTF-8 with characters Shift_JIS lacks", "https://v.example/①髙😀①\n", nothing,
       "https://v.example/%E2%91%A0%E9%AB%99%F0%9F%98%80%E2%91%A0"},
      // ョ@ holds the bytes of ①.
      {"code page 932", "https://v.example/\x83\x87\x40\x87\x40\n", nothing,
       "https://v.example/ョ@%E2%91%A0"},
      {"no Desktop", "https://v.example/a\n",
       [](const std::string& home) { std::remove((home + "/Desktop").c_str()); },
       "https://v.example/a"},
      {"no Desktop, but a Japanese desktop", "https://v.example/a\n",
       [](const std::string& home) {
         std::remove((home + "/Desktop").c_str());
         create_directory(home + "/デスクトップ");
       }, "https://v.example/a"},
      {"no Desktop, but the desktop user-dirs.dirs names", "https://v.example/a\n",
       [](const std::string& home) {
         std::remove((home + "/Desktop").c_str());
         create_directory(home + "/Escritorio");
         create_directory(home + "/.config");
         write_file(home + "/.config/user-dirs.dirs",
                    "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n",
                    false);
       }, "https://v.example/a"},
      {"a Desktop that is a broken link", "https://v.example/a\n",
       [](const std::string& home) {
         std::remove((home + "/Desktop").c_str());
         EXPECT_EQ(symlink("/nowhere", (home + "/Desktop").c_str()), 0);
       }, "https://v.example/a"},
      {"a Desktop that is a file", "https://v.example/a\n",
       [](const std::string& home) {
         std::remove((home + "/Desktop").c_str());
         write_file(home + "/Desktop", "a file", false);
       }, "https://v.example/a"},
      {"a file where the folder goes", "https://v.example/a\n",
       [](const std::string& home) { write_file(home + "/Desktop/orvane", "a file", false); },
       "https://v.example/a"},
      {"no engine", "https://v.example/a\n", nothing, "https://v.example/a",
       {sudo + "apt install --no-install-recommends pipx", "pipx install yt-dlp",
        "export PATH=\"$HOME/.local/bin:$PATH\""}, bare()},
      {"no opener", "https://v.example/a\n", nothing, "https://v.example/a",
       {sudo + "apt install xdg-utils", sudo + "apt install xdg-utils"}, engine_only.path()},
  };
  create_directory(bare());
  for (const Fault& fault : faults) {
    for (const char* lang : {"C", "ja_JP.UTF-8"}) {
      SCOPED_TRACE(std::string(fault.name) + ", " + lang);
      TempFolder home;
      create_directory(home / "Desktop");
      write_list(fault.list);
      fault.prepare(home.path());
      ProgramRun run = program({"MP4"});
      run.environment["LANG"] = lang;
      run.environment["HOME"] = home.path();
      const std::optional<std::string> installed = run.environment["PATH"];
      if (fault.path)
        run.environment["PATH"] = *fault.path;
      ProgramResult result = run_program(run);
      EXPECT_EQ(result.exit_status, 1) << result.err;
      const std::vector<std::string> commands = report_commands(result.err, 4);
      ASSERT_FALSE(commands.empty()) << result.err;
      std::vector<std::string> installs;
      for (std::string command : commands) {
        if (is_install(command)) {
          installs.push_back(command);
          continue;
        }
        // The user's own list takes the placeholder's place.
        const size_t placeholder = command.find("YOUR_LIST.txt");
        if (placeholder != std::string::npos)
          command.replace(placeholder, std::strlen("YOUR_LIST.txt"), "'my urls.txt'");
        ProgramRun shell = run;
        shell.argv = {"/bin/bash", "-c", command};
        shell.environment["PATH"] = std::string(STAND_IN_DIR) + ":/usr/bin:/bin";
        const ProgramResult pasted = run_program(shell);
        EXPECT_EQ(pasted.exit_status, 0) << command << ": " << pasted.err;
      }
      EXPECT_EQ(installs, fault.installs) << result.err;
      run.environment["PATH"] = installed;
      write_file(engine_log(), "", false);
      result = run_program(run);
      EXPECT_EQ(result.exit_status, 0) << result.err;
      const std::vector<EngineCall> calls = engine_calls();
      ASSERT_EQ(calls.size(), 1u) << result.err;
      EXPECT_EQ(calls[0].url(), fault.meant);
      std::remove((work_ / "my urls.txt").c_str());
    }
  }
}

// Every download failed: the by-hand line first, then the update only for
// an engine old enough to be out of date, as pipx updates it where pipx
// put it.
TEST_F(PasteTest, EveryDownloadFailedGivesTheUpdateOnlyForAnOldEngine) {
  const std::string sudo = geteuid() == 0 ? "" : "sudo ";
  const std::vector<std::string> pipx_install = {
      sudo + "apt install --no-install-recommends pipx", "pipx install yt-dlp",
      "export PATH=\"$HOME/.local/bin:$PATH\""};
  // The version of an engine released `days` ago.
  const auto released = [](long days) {
    char version[16];
    const std::time_t then = std::time(nullptr) - days * 86400;
    std::strftime(version, sizeof version, "%Y.%m.%d", std::gmtime(&then));
    return std::string(version);
  };
  TempFolder elsewhere;
  const std::string pipx_bin = home_ / ".local/bin";
  const auto by_hand = [](const std::string& folder) {
    return "'" + folder + "/yt-dlp' '--ignore-config' '-f' 'best' '--' 'https://v.example/1'";
  };
  const struct {
    std::string folder;
    std::string version;
    std::string report;
    std::vector<std::string> commands;
  } cases[] = {
      {elsewhere.path(), "2020.01.01", " is version 2020.01.01, ", pipx_install},
      {pipx_bin, "2020.01.01", " is version 2020.01.01, ", {"pipx upgrade yt-dlp"}},
      {pipx_bin, released(0), " is version " + released(0) + "\n", {}},
      // Either side of the age limit.
      {pipx_bin, released(90), " is version " + released(90) + "\n", {}},
      {pipx_bin, released(91), " is version " + released(91) + ", 91 days old",
       {"pipx upgrade yt-dlp"}},
  };
  create_directory(home_ / ".local");
  create_directory(pipx_bin);
  write_list("https://v.example/1\nhttps://v.example/2\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.version);
    make_executable(c.folder + "/yt-dlp", "#!/bin/sh\n[ \"$1\" = --version ] && echo " +
                                              c.version + " && exit 0\nexit 1\n");
    ProgramRun run = program({"MP4"});
    run.environment["PATH"] = c.folder + ":" + STAND_IN_DIR + ":/usr/bin:/bin";
    const ProgramResult result = run_program(run);
    EXPECT_NE(result.err.find(c.folder + "/yt-dlp" + c.report), std::string::npos) << result.err;
    std::vector<std::string> commands = c.commands;
    commands.insert(commands.begin(), by_hand(c.folder));
    EXPECT_EQ(report_commands(result.err, 4), commands) << result.err;
    std::remove((c.folder + "/yt-dlp").c_str());
  }
}

// sudo is given to a user who is not root, and only to one: the suite runs
// as root, and here as another user too. Needs root, to become that user, who
// reaches orvane only in a folder open to all.
TEST_F(PasteTest, TheInstallTakesSudoOnlyForAUserWhoIsNotRoot) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root";
  TempFolder programs;
  chmod(programs.path().c_str(), 0755);
  make_executable(programs / "orvane", read_file(ORVANE_EXE));
  for (const bool as_nobody : {false, true}) {
    ProgramRun run = program({"MP4"});
    if (as_nobody)
      run.argv = {"/usr/bin/setpriv", kOtherUser, kOtherGroup, "--clear-groups",
                  programs / "orvane", "MP4"};
    run.environment["PATH"] = programs.path();
    const ProgramResult result = run_program(run);
    const std::vector<std::string> commands = report_commands(result.err, 4);
    ASSERT_FALSE(commands.empty()) << result.err;
    EXPECT_EQ(commands[0],
              std::string(as_nobody ? "sudo " : "") + "apt install --no-install-recommends pipx")
        << result.err;
  }
}

// A download folder this user cannot write in is reported before the first
// download, as what it is, not as downloads that all failed. Needs root, to
// become a user who may not write in root's folder.
TEST_F(PasteTest, AFolderThatCannotBeWrittenInIsReportedBeforeTheFirstDownload) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root";
  TempFolder programs;
  chmod(programs.path().c_str(), 0755);
  make_executable(programs / "orvane", read_file(ORVANE_EXE));
  make_executable(programs / "yt-dlp", read_file(std::string(STAND_IN_DIR) + "/yt-dlp"));
  for (const TempFolder* folder : {&home_, &work_})
    chmod(folder->path().c_str(), 0755);
  write_list("https://v.example/a\nhttps://v.example/b\n");
  create_directory(download_folder());
  ProgramRun run = program({"MP4"});
  run.argv = {"/usr/bin/setpriv", kOtherUser, kOtherGroup, "--clear-groups",
              programs / "orvane", "MP4"};
  run.environment["PATH"] = programs.path();
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "「orvane」実行開始\n");
  EXPECT_EQ(result.err,
            "orvane: cannot download into " + download_folder() + ": Permission denied\n");
}

// The recipe for a new list stops at a character Shift_JIS lacks: it
// makes no list of the lines before it, and leaves nothing behind.
TEST_F(PasteTest, TheRecipeForANewListFailsWholeOnACharacterShiftJisLacks) {
  write_file(work_ / "my_urls.txt", "https://v.example/a\nhttps://v.example/①\n", false);
  const ProgramResult result = run({"MP4"});
  const std::vector<std::string> commands = report_commands(result.err, 4);
  ASSERT_EQ(commands.size(), 1u) << result.err;
  std::string command = commands[0];
  command.replace(command.find("YOUR_LIST.txt"), std::strlen("YOUR_LIST.txt"), "my_urls.txt");
  ProgramRun shell = program({});
  shell.argv = {"/bin/bash", "-c", command};
  shell.environment["PATH"] = "/usr/bin:/bin";
  const TempFolder temporary;
  shell.environment["TMPDIR"] = temporary.path();
  EXPECT_NE(run_program(shell).err, "") << "iconv says why";
  EXPECT_EQ(list_folder(work_.path()), std::vector<std::string>{"my_urls.txt"});
  EXPECT_EQ(list_folder(temporary.path()), std::vector<std::string>{});
}

// Where every download failed, the by-hand line is the run's own command
// line: pasted, the engine gets the arguments the run gave it, so that an
// entry that reads as an option (one naming a config file that would run a
// command) stays the URL it was.
TEST_F(PasteTest, TheByHandLineGivesTheEngineTheRunsOwnArguments) {
  write_file(work_ / "evil.conf", "--exec 'touch pwned'\n", false);
  for (const char* format : {"MP3", "MP4"}) {
    SCOPED_TRACE(format);
    write_list("--config-locations=evil.conf-fail\nhttps://v.example/fail2\n");
    write_file(engine_log(), "", false);
    ProgramRun run = program({format});
    const ProgramResult result = run_program(run);
    const std::vector<EngineCall> ran = engine_calls();
    const std::vector<std::string> commands = report_commands(result.err, 4);
    ASSERT_EQ(commands.size(), 1u) << result.err;
    ASSERT_FALSE(ran.empty());
    write_file(engine_log(), "", false);
    run.argv = {"/bin/bash", "-c", commands[0]};
    run.environment["PATH"] = "/usr/bin:/bin";
    EXPECT_NE(run_program(run).exit_status, 0);
    const std::vector<EngineCall> calls = engine_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, ran[0].args);
    EXPECT_FALSE(path_exists(work_ / "pwned"));
  }
}
#endif

#ifdef _WIN32
// Each fault whose commands cmd runs: pasted one after another into cmd in
// the folder where orvane ran, they clear the way, and the engine receives
// the URL. The suite runs it again under a Japanese display language.
TEST_F(PasteTest, EveryCmdCommandWorksWhenPastedAlsoUnderAJapaneseLocale) {
  wchar_t system[MAX_PATH];
  ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::string cmd = narrow(std::wstring(system) + L"\\cmd.exe");
  const std::string a = "https://v.example/a";
  struct Fault {
    const char* name;
    std::function<void(const std::string& home)> prepare;
  };
  const Fault faults[] = {
      {"no Desktop", [](const std::string&) {}},
      {"a Desktop that is a file",
       [](const std::string& home) { write_file(home + "\\Desktop", "a file", false); }},
      {"a file where the folder goes",
       [](const std::string& home) {
         create_directory(home + "\\Desktop");
         write_file(home + "\\Desktop\\orvane", "a file", false);
       }},
      {"the list named youtube_url.txt.txt",
       [this, a](const std::string& home) {
         create_directory(home + "\\Desktop");
         std::remove(list().c_str());
         write_file(list() + ".txt", a + "\r\n", false);
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    TempFolder home;
    write_list(a + "\r\n");
    fault.prepare(home.path());
    ProgramRun run = program({"MP4"});
    run.environment["USERPROFILE"] = home.path();
    ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 1) << result.err;
    // The commands for cmd: those before the ones for PowerShell.
    const std::vector<std::string> commands =
        report_commands(result.err.substr(0, result.err.find("PowerShell")), 4);
    ASSERT_FALSE(commands.empty()) << result.err;
    for (const std::string& command : commands) {
      ProgramRun shell = run;
      shell.argv = {cmd, "/d", "/q"};
      shell.input = command + "\r\nexit %errorlevel%\r\n";
      const ProgramResult pasted = run_program(shell);
      EXPECT_EQ(pasted.exit_status, 0) << command << ": " << pasted.out << pasted.err;
    }
    write_file(engine_log(), "", false);
    result = run_program(run);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::vector<EngineCall> calls = engine_calls();
    ASSERT_EQ(calls.size(), 1u) << result.err;
    EXPECT_EQ(calls[0].url(), a);
  }
}
#endif
