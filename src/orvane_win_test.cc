// Tests of the built program that only Windows runs: where the home folder
// comes from, what counts as the engine and what it is given, the list held
// by another program, Ctrl+C and the title on the console, the shell.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "error.h"
#include "file_system.h"
#include "open_folder.h"
#include "orvane_fixture.h"
#include "wide_text_win.h"

namespace {

// The ids of the processes that run `name` now.
std::vector<int> processes_named(const std::wstring& name) {
  std::vector<int> pids;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name.c_str()) == 0)
      pids.push_back(static_cast<int>(entry.th32ProcessID));
  }
  CloseHandle(snapshot);
  return pids;
}

// While it lives, this test outlives Ctrl+C and Ctrl+Break, which go to
// every process on the console, the test included.
class OutlivingConsoleEvents {
 public:
  OutlivingConsoleEvents() { SetConsoleCtrlHandler(outlive, TRUE); }
  ~OutlivingConsoleEvents() { SetConsoleCtrlHandler(outlive, FALSE); }
  OutlivingConsoleEvents(const OutlivingConsoleEvents&) = delete;
  OutlivingConsoleEvents& operator=(const OutlivingConsoleEvents&) = delete;

 private:
  static BOOL WINAPI outlive(DWORD) { return TRUE; }
};

// Wine's ntdll has exports of its own.
bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool on_a_console() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::wstring console_title() {
  std::wstring title(32768, L'\0');
  GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size()));
  title.resize(wcslen(title.c_str()));
  return title;
}

// All the text the console's screen buffer holds, row after row.
std::wstring console_text() {
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info))
    return L"";
  std::wstring text(static_cast<size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0},
                              &read);
  text.resize(read);
  return text;
}

}  // namespace

TEST_F(OrvaneTest, TheFolderWindowDoesNotOutliveTheTest) {
  // Under Wine the shell shows a folder with an explorer.exe of its own,
  // which never ends where there is no display; a test that showed one
  // must not leave it running while the suite goes on.
  write_list("https://v.example/a\n");
  const std::vector<int> before = processes_named(L"explorer.exe");
  const ProgramResult result = run({"MP4"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  for (const int pid : processes_named(L"explorer.exe")) {
    EXPECT_NE(std::find(before.begin(), before.end(), pid), before.end())
        << "explorer.exe " << pid << " still runs";
  }
}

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
  std::vector<EngineCall> calls = engine_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].cwd, download_folder());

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
  calls = engine_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.back().cwd, work_ / "~\\Desktop\\orvane");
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

namespace {

// A copy of orvane.exe in `folder`, to plant files beside.
std::string orvane_in(const TempFolder& folder) {
  const std::string copy = folder / "orvane.exe";
  EXPECT_TRUE(CopyFileW(widen(full_path(ORVANE_EXE)).c_str(), widen(copy).c_str(), FALSE));
  return copy;
}

// `program` with the 16-bit field `offset` bytes after its "PE\0\0" set
// to `value`.
std::string with_pe_field(std::string program, size_t offset, uint16_t value) {
  uint32_t pe = 0;
  std::memcpy(&pe, program.data() + 0x3C, sizeof pe);
  std::memcpy(program.data() + pe + offset, &value, sizeof value);
  return program;
}

}  // namespace

TEST_F(OrvaneTest, AnEngineBesideOrvaneThatCannotRunIsPassedOver) {
  // The one on PATH serves instead, and nothing is printed before the
  // engine is settled.
  const std::string engine = full_path(STAND_IN_DIR) + "\\yt-dlp.exe";
  write_list("https://v.example/a\n");
  const struct {
    std::string name;
    std::string content;  // of the file, unless it is a folder
  } cases[] = {
      {"an empty file", ""},
      {"a script", "@echo off\r\necho pwned > pwned.txt\r\n"},
      {"a folder", ""},
      // "MZ", but no Windows program: too short for its header, or one
      // whose header (at 0x3C) is a 16-bit program's "NE".
      {"MZ and text", "MZ is where this text starts\r\n"},
      {"a 16-bit program", std::string("MZ") + std::string(58, '\0') +
                               std::string("\x40\0\0\0", 4) + std::string("NE\0\0", 4)},
      // A Windows image that is no program for this machine: a DLL, a
      // program for ARM64 (the machine field, after "PE\0\0"), or one for
      // no console or window (the subsystem field, 88 bytes further).
      {"a DLL", read_file(full_path(PLANTED_DLL))},
      {"an ARM64 program", with_pe_field(read_file(engine), 4, IMAGE_FILE_MACHINE_ARM64)},
      {"a driver", with_pe_field(read_file(engine), 92, IMAGE_SUBSYSTEM_NATIVE)},
      {"an EFI program", with_pe_field(read_file(engine), 92, IMAGE_SUBSYSTEM_EFI_APPLICATION)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(engine_log(), "", false);
    TempFolder beside;
    if (c.name == "a folder")
      create_directory(beside / "yt-dlp.exe");
    else
      write_file(beside / "yt-dlp.exe", c.content, false);
    ProgramRun run = program({"MP4"});
    run.argv[0] = orvane_in(beside);
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone + kFinished);
    const std::vector<EngineCall> calls = engine_calls();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.empty() ? "" : calls[0].program, engine);
  }
}

TEST_F(OrvaneTest, AnEngineBesideOrvaneThatCannotStartGivesWayToTheOneOnPath) {
  // Its header looks right, so only starting it tells; the one on PATH
  // serves every entry, and a line says which file could not start.
  const std::string engine = full_path(STAND_IN_DIR) + "\\yt-dlp.exe";
  const std::string image = read_file(engine);
  write_list("https://v.example/a\nhttps://v.example/b\n");
  const struct {
    std::string name;
    std::string content;
  } cases[] = {
      {"a truncated download", image.substr(0, image.size() / 2)},
      {"an x86 header on an x64 program", with_pe_field(image, 4, IMAGE_FILE_MACHINE_I386)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(engine_log(), "", false);
    TempFolder beside;
    write_file(beside / "yt-dlp.exe", c.content, false);
    ProgramRun run = program({"MP4"});
    run.argv[0] = orvane_in(beside);
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone +
                              header("https://v.example/b", "MP4") + kDone + kFinished);
    // One line: what could not start, the system's reason, what serves.
    const size_t reason = result.err.find(": ", result.err.find(".exe"));
    const size_t next = result.err.rfind("; using ");
    EXPECT_EQ(result.err.substr(0, reason),
              "orvane: cannot start " + full_path(beside / "yt-dlp.exe")) << result.err;
    EXPECT_EQ(result.err.substr(std::min(next, result.err.size())),
              "; using " + engine + " instead" + nl) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    const std::vector<EngineCall> calls = engine_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].program, engine);
    EXPECT_EQ(calls[1].program, engine);
  }
}

TEST_F(OrvaneTest, NoDllBesideOrvaneIsLoaded) {
  // What a DLL that orvane.exe imports imports in turn is looked for
  // beside orvane.exe first, before main() can say where to look: under
  // Wine, shell32 loaded a shcore.dll from there. The list is of names
  // that Windows and Wine load for a program that shows a folder.
  const char* const names[] = {
      "shcore.dll",   "shell32.dll",  "ole32.dll",   "shlwapi.dll",  "combase.dll",
      "oleaut32.dll", "rpcrt4.dll",   "user32.dll",  "gdi32.dll",    "advapi32.dll",
      "comctl32.dll", "uxtheme.dll",  "version.dll", "propsys.dll",  "profapi.dll",
      "userenv.dll",  "cryptbase.dll", "sechost.dll", "winmm.dll",   "dwmapi.dll",
      "windows.storage.dll", "msvcrt.dll", "ucrtbase.dll", "bcrypt.dll", "imm32.dll",
  };
  TempFolder beside;
  const std::string orvane = orvane_in(beside);
  for (const char* name : names)
    ASSERT_TRUE(CopyFileW(widen(full_path(PLANTED_DLL)).c_str(), widen(beside / name).c_str(),
                          FALSE));
  const std::string mark = logs_ / "planted.txt";
  write_list("https://v.example/a\n");
  ProgramRun run = program({"MP4"});
  run.argv[0] = orvane;
  run.environment["ORVANE_TEST_PLANTED_MARK"] = mark;
  const ProgramResult result = run_program(run);
  EXPECT_EQ(read_or_empty(mark), "");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone + kFinished);
}

TEST_F(OrvaneTest, TheEngineIsFoundOnlyInFullyQualifiedPathEntriesAndByItsFullName) {
  // Empty and relative PATH entries name the folder orvane starts in. A
  // program planted there (the desktop opener's stand-in, which logs to
  // its own log) must never run.
  const std::string stand_ins = full_path(STAND_IN_DIR);
  const std::string engine = stand_ins + "\\yt-dlp.exe";
  create_directory(work_ / "relative");
  for (const std::string& folder : {work_.path(), work_ / "relative"})
    ASSERT_TRUE(CopyFileW(widen(stand_ins + "\\xdg-open.exe").c_str(),
                          widen(folder + "\\yt-dlp.exe").c_str(), FALSE));
  write_list("https://v.example/a\n");
  const struct {
    std::string path;
  } cases[] = {
      {";relative;" + stand_ins + ";"},
      {".;.\\relative;\\relative;" + stand_ins},
      {"\"relative\";\"" + stand_ins + "\""},  // Windows allows entries in quotes
      {stand_ins + "\\..\\stand-ins\\.\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    write_file(engine_log(), "", false);
    ProgramRun run = program({"MP4"});
    run.environment["PATH"] = c.path;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_or_empty(opener_log()), "");
    const std::vector<EngineCall> calls = engine_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, engine);
  }
}

TEST_F(OrvaneTest, TheEngineGetsOnlyTheStandardHandles) {
  // A handle that orvane inherited, such as one end of its caller's pipe,
  // must not reach the engine: a reader waiting for that pipe to close
  // would wait as long as the engine and all it starts run.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  const HANDLE probe = CreateFileW(widen(logs_ / "probe.txt").c_str(), GENERIC_WRITE, 0,
                                   &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  write_list("https://v.example/print\n");
  ProgramRun run = program({"MP4"});
  run.environment["ORVANE_TEST_PROBE_HANDLE"] = std::to_string(reinterpret_cast<uintptr_t>(probe));
  const ProgramResult result = run_program(run);
  CloseHandle(probe);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  // Its standard output still reaches it.
  EXPECT_NE(result.out.find("engine says hello"), std::string::npos) << result.out;
  const std::vector<std::string> probed = engine_log_lines("probe");
  ASSERT_EQ(probed.size(), 1u);
  EXPECT_EQ(unhex(probed[0]).find("probe.txt"), std::string::npos) << "the engine holds the file";
}

TEST_F(OrvaneTest, TheEngineGetsItsEnvironmentSortedByName) {
  // CreateProcess asks for a block sorted by name without regard to case,
  // and orvane adds a name of its own to what it has. (Wine adds names of
  // its own after the block: only the names set here count.)
  write_list("https://v.example/environment\n");
  const std::vector<std::string> sorted = {
      "ab_second", "AC_third", "NoDefaultCurrentDirectoryInExePatg",
      "NoDefaultCurrentDirectoryInExePath", "NoDefaultCurrentDirectoryInExePati", "zz_last"};
  ProgramRun run = program({"MP4"});
  for (const std::string& name : sorted) {
    if (name != "NoDefaultCurrentDirectoryInExePath")
      run.environment[name] = "1";
  }
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::vector<std::string> logged = engine_log_lines("environment");
  ASSERT_EQ(logged.size(), 1u);
  std::vector<std::string> names;
  const std::string all = unhex(logged[0]);
  for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string name = all.substr(start, end - start);
    if (std::find(sorted.begin(), sorted.end(), name) != sorted.end())
      names.push_back(name);
  }
  EXPECT_EQ(names, sorted);
}

namespace {

// A home folder whose path is `length` UTF-16 units long, with a Desktop
// folder in it, made and removed by the \\?\ form that any length takes.
class DeepHomeFolder {
 public:
  DeepHomeFolder(const std::string& base, size_t length) {
    std::wstring path = widen(base);
    while (path.size() < length) {
      const size_t part = std::min<size_t>(100, length - path.size() - 1);
      path += L"\\" + std::wstring(part == 0 ? 1 : part, L'd');
      made_.push_back(path);
    }
    path_ = narrow(path);
    made_.push_back(path + L"\\Desktop");
    for (const std::wstring& folder : made_)
      CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
    made_.push_back(path + L"\\Desktop\\orvane");
  }
  ~DeepHomeFolder() {
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
      RemoveDirectoryW((L"\\\\?\\" + *folder).c_str());
  }
  DeepHomeFolder(const DeepHomeFolder&) = delete;
  DeepHomeFolder& operator=(const DeepHomeFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::wstring> made_;
};

}  // namespace

TEST_F(OrvaneTest, ADownloadFolderTooDeepToStartProgramsInIsReportedBeforeTheFirstEntry) {
  // A process's working folder, with its final backslash and NUL, fits in
  // MAX_PATH: Windows fails to start the engine in a deeper one, and Wine
  // starts it in C:\windows instead, where the files would land.
  write_list("https://v.example/a\n");
  const size_t suffix = std::string("\\Desktop\\orvane").size();
  const struct {
    size_t folder_length;
    bool runs;
  } cases[] = {{MAX_PATH - 2, true}, {MAX_PATH - 1, false}, {300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder_length);
    write_file(engine_log(), "", false);
    const DeepHomeFolder home(home_.path(), c.folder_length - suffix);
    const std::string folder = home.path() + "\\Desktop\\orvane";
    ASSERT_EQ(widen(folder).size(), c.folder_length);
    ProgramRun run = program({"MP4"});
    run.environment["USERPROFILE"] = home.path();
    const ProgramResult result = run_program(run);
    const std::vector<EngineCall> calls = engine_calls();
    if (c.runs) {
      EXPECT_EQ(result.exit_status, 0) << result.err;
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].cwd, folder);
      continue;
    }
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(calls.size(), 0u) << "the engine ran in " << calls[0].cwd;
    EXPECT_EQ(result.err.rfind("orvane: cannot download into " + folder + ": its path is " +
                                   std::to_string(c.folder_length) + " characters long",
                               0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find("set USERPROFILE="), std::string::npos) << result.err;
  }
}

TEST_F(OrvaneTest, RedirectedOutputIsInTheAnsiCodePageWhereThatHoldsOrvanesOwnTexts) {
  // yt-dlp.exe, as any Python program, writes to a file or a pipe in the
  // ANSI code page: orvane's lines must be in it too, or a log holds two
  // encodings. Where that code page lacks orvane's own texts (1252), UTF-8
  // keeps them whole. Under Wine the ANSI code page follows LANG when Wine
  // starts, and orvane gets this test's: the Windows suite runs this test
  // again with LANG=ja_JP.UTF-8.
  const UINT code_page = GetACP();
  if (code_page != 932 && code_page != 1252)
    GTEST_SKIP() << "code page " << code_page;
  const std::string url = "https://v.example/日本語";
  // The list's 0x8160 is U+301C, WAVE DASH; cp932 has U+FF5E there.
  const std::string dash = "https://v.example/〜";
  write_list("https://v.example/\x93\xfa\x96\x7b\x8c\xea\r\nhttps://v.example/\x81\x60\r\n");
  const std::string utf8 = kBanner + header(url, "MP4") + kDone + header(dash, "MP4") + kDone +
                           kFinished;
  const ProgramResult result = run({"MP4"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  if (code_page == 1252) {
    EXPECT_EQ(result.out, utf8);
  } else {
    // Every byte is cp932, and says what orvane meant.
    const int size = static_cast<int>(result.out.size());
    std::wstring text(result.out.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(
        932, MB_ERR_INVALID_CHARS, result.out.data(), size, text.data(), size)));
    ASSERT_FALSE(text.empty()) << "not cp932: " << result.out;
    const std::wstring before = widen(kBanner + header(url, "MP4") + kDone + "youtube_url: ");
    EXPECT_EQ(text.substr(0, before.size()), before);
    const std::wstring after = widen(" " + nl + "フォーマット: MP4" + nl + nl + kDone + kFinished);
    ASSERT_GE(text.size(), after.size());
    EXPECT_EQ(text.substr(text.size() - after.size()), after);
    // Windows' best fit gives 0x8160; Wine's tables lack it and give "?".
    EXPECT_TRUE(result.out.find("https://v.example/\x81\x60 ") != std::string::npos ||
                result.out.find("https://v.example/? ") != std::string::npos)
        << testing::PrintToString(result.out);
  }
}

TEST_F(OrvaneTest, WithoutAConsoleTheEngineGetsNoWindow) {
  // Started from Task Scheduler or a window, orvane has no console; each
  // engine would otherwise get a console window of its own.
  write_list("https://v.example/console\n");
  ProgramRun run = program({"MP4"});
  run.without_console = true;
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/console", "MP4") + kDone + kFinished);
  const std::vector<std::string> consoles = engine_log_lines("console");
  ASSERT_EQ(consoles.size(), 1u);
  // Alone on a console of its own, which has no window. (Wine without a
  // display gives no console a window: there this holds without the fix.)
  EXPECT_EQ(consoles[0], "1 no-window");
}

TEST_F(OrvaneTest, TheListIsReadWhileAnotherProgramHoldsItOpen) {
  // An editor that has the list open, for writing or to replace it on save.
  write_list("https://v.example/a\n");
  const struct {
    std::string holder;
    DWORD access;
    DWORD share;
  } cases[] = {
      {"writer", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"deleter", GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    write_file(engine_log(), "", false);
    const HANDLE held = CreateFileW(widen(work_ / "youtube_url.txt").c_str(), c.access, c.share,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProgramResult result = run({"MP4"});
    CloseHandle(held);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(engine_calls().size(), 1u);
  }
}

TEST_F(OrvaneTest, CtrlCEndsTheRunAndLeavesNoEngineBehind) {
  // Ctrl+C goes to every process on the console: this test, orvane and the
  // engine. Wine delivers it only when its console is a terminal, so the
  // Windows suite runs this test again under a pseudo-terminal. (Wine
  // cannot send Ctrl+Break.)
  const struct {
    std::string engine;  // how the stand-in behaves
    int times;  // Ctrl+C is pressed
  } cases[] = {
      {"sleep", 1},
      // A program without a handler of its own ends with
      // STATUS_CONTROL_C_EXIT: no failed download either.
      {"sleep-ctrlcexit", 1},
      // An engine that goes on after the first is ended by the second.
      {"sleep-stubborn", 2},
  };
  const OutlivingConsoleEvents outliving;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine);
    write_file(engine_log(), "", false);
    const std::string url = "https://v.example/" + c.engine;
    write_list("https://v.example/ok\n" + url + "\nhttps://v.example/after\n");
    RunningProgram running(program({"MP4"}));
    ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the engine never slept";
    for (int i = 0; i < c.times; ++i) {
      if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        GTEST_SKIP() << "no console to send the event on (error " << GetLastError() << ")";
      // The event reaches every process on the console together: once the
      // engine says it got the first, the second is a press of its own.
      if (i + 1 < c.times) {
        ASSERT_NE(wait_for_engine_log("signalled"), 0)
            << "the first Ctrl+C never reached the engine";
      }
    }
    const ProgramResult result = running.wait();

    EXPECT_EQ(static_cast<DWORD>(result.exit_status), STATUS_CONTROL_C_EXIT);
    EXPECT_EQ(result.out, kBanner + header("https://v.example/ok", "MP4") + kDone +
                              header(url, "MP4"));
    EXPECT_EQ(result.err, "orvane: interrupted (Ctrl+C)" + nl);
    EXPECT_TRUE(engine_log_lines("woke").empty()) << read_or_empty(engine_log());
    EXPECT_EQ(engine_calls().size(), 2u);
    EXPECT_EQ(result.left_running, std::vector<int>{});
  }
}

TEST_F(OrvaneTest, CtrlCNeverLeavesTheFolderTheEngineUnpackedItselfInto) {
  // yt-dlp.exe is a one-file PyInstaller build: its first process ignores
  // Ctrl+C, and deletes the folder it unpacked Python into once its child
  // has ended. The child is ended first, and that process gets its time.
  const struct {
    std::string name;
    std::string url;  // how the engine stand-in behind it behaves
    int presses;      // of Ctrl+C, 150 ms apart
    bool shim;        // a package manager's shim in front
    std::string clean_up_ms;
  } cases[] = {
      {"one Ctrl+C", "sleep", 1, false, "0"},
      {"a child that goes on after Ctrl+C", "sleep-stubborn", 1, false, "0"},
      {"two Ctrl+Cs", "sleep-stubborn", 2, false, "1000"},
      {"a clean-up that takes 1.5 s", "sleep-stubborn", 1, false, "1500"},
      {"a shim in front", "sleep-stubborn", 1, true, "500"},
  };
  const OutlivingConsoleEvents outliving;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(engine_log(), "", false);
    const TempFolder temp;
    const std::string url = "https://v.example/" + c.url;
    write_list(url + "\n");
    ProgramRun run = program({"MP4"});
    const std::string onefile = full_path(ONEFILE_ENGINE);
    run.environment["PATH"] = onefile.substr(0, onefile.rfind('\\'));
    run.environment["ORVANE_TEST_ONEFILE_CHILD"] = full_path(STAND_IN_DIR) + "\\yt-dlp.exe";
    run.environment["ORVANE_TEST_CLEAN_UP_MS"] = c.clean_up_ms;
    run.environment["TEMP"] = temp.path();
    if (c.shim)
      run.environment["ORVANE_TEST_SHIM"] = "1";
    RunningProgram running(run);
    ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the engine never slept";
    for (int i = 0; i < c.presses; ++i) {
      if (i > 0)
        Sleep(150);
      if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        GTEST_SKIP() << "no console to send the event on (error " << GetLastError() << ")";
    }
    const ProgramResult result = running.wait();

    EXPECT_EQ(static_cast<DWORD>(result.exit_status), STATUS_CONTROL_C_EXIT);
    EXPECT_EQ(result.out, kBanner + header(url, "MP4"));
    EXPECT_EQ(result.err, "orvane: interrupted (Ctrl+C)" + nl);
    EXPECT_EQ(list_folder(temp.path()), std::vector<std::string>{});
    EXPECT_EQ(engine_log_lines("cleaned-up").size(), 1u) << read_or_empty(engine_log());
    EXPECT_TRUE(engine_log_lines("woke").empty()) << read_or_empty(engine_log());
    EXPECT_EQ(result.left_running, std::vector<int>{});
  }
}

TEST_F(OrvaneTest, CtrlCWhileTheVersionIsAskedEndsTheRunAtOnce) {
  // Every download failed: orvane asks the engine its version, and the
  // engine is slow to tell.
  const OutlivingConsoleEvents outliving;
  write_list("https://v.example/fail1\nhttps://v.example/fail2\n");
  ProgramRun run = program({"MP4"});
  run.environment["ORVANE_TEST_SLOW_VERSION"] = "1";
  RunningProgram running(run);
  ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the version was never asked";
  const ULONGLONG pressed = GetTickCount64();
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
    GTEST_SKIP() << "no console to send the event on (error " << GetLastError() << ")";
  const ProgramResult result = running.wait();
  const ULONGLONG took = GetTickCount64() - pressed;

  EXPECT_EQ(static_cast<DWORD>(result.exit_status), STATUS_CONTROL_C_EXIT);
  EXPECT_LT(took, 1000u);
  EXPECT_EQ(result.out, kBanner + header("https://v.example/fail1", "MP4") + kFailed +
                            header("https://v.example/fail2", "MP4") + kFailed);
  EXPECT_EQ(result.err, "orvane: interrupted (Ctrl+C)" + nl);
  EXPECT_TRUE(engine_log_lines("woke").empty()) << read_or_empty(engine_log());
  EXPECT_EQ(result.left_running, std::vector<int>{});
}

TEST_F(OrvaneTest, CtrlCAtAnyMomentStopsTheRunBeforeAnyDownloadEnds) {
  // The event can land before the engine is resumed, while it attaches to
  // the console (before its handler is set, when under Wine it ends with
  // status 0), while it runs, or as it ends. Each engine sleeps a minute
  // unless it hears the event: one that still runs after the grace was
  // never stopped. Runs on the pseudo-terminal, like the test above.
  if (!on_a_console())
    GTEST_SKIP() << "no console";
  const OutlivingConsoleEvents outliving;
  const std::vector<std::string> urls = {"https://v.example/sleep-1", "https://v.example/sleep-2"};
  write_entries(urls);
  const std::string stopped = "orvane: interrupted (Ctrl+C)" + nl;
  int honoured = 0;
  int went_on_count = 0;
  for (DWORD delay = 0; delay < 400; delay += 20) {
    SCOPED_TRACE("Ctrl+C " + std::to_string(delay) + " ms after the banner");
    write_file(engine_log(), "", false);
    RunningProgram running(program({"MP4"}));
    // Counted from the banner: a process that has yet to attach to the
    // console is not sent the event at all (seen under Wine).
    ASSERT_TRUE(wait_until([&] { return !running.output_so_far().empty(); }));
    Sleep(delay);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    ProgramResult result;
    try {
      result = running.wait(15);
    } catch (const std::runtime_error& error) {
      result.err = error.what();
    }
    const bool went_on = !engine_log_lines("woke").empty() || result.exit_status == -1;
    went_on_count += went_on;
    EXPECT_FALSE(went_on) << read_or_empty(engine_log());
    // Before the batch begins the event takes its default course: the
    // program ends, having printed at most the banner.
    const bool before_the_batch = result.err.empty() && result.out == kBanner;
    const bool reported = static_cast<DWORD>(result.exit_status) == STATUS_CONTROL_C_EXIT &&
                          result.err == stopped &&
                          (result.out == kBanner || result.out == kBanner + header(urls[0], "MP4"));
    // An engine that the event reaches before it has set its handler ends
    // by the default one: on Windows with STATUS_CONTROL_C_EXIT, under Wine
    // with 0. On Windows 0 means a finished download, and orvane counts it
    // as one; so under Wine, for an engine that never set its handler, a
    // success line before the stop is no false one.
    const std::string first_done = kBanner + header(urls[0], "MP4") + kDone;
    const bool wine_default_end =
        under_wine() && engine_log_lines("sleeping").empty() &&
        static_cast<DWORD>(result.exit_status) == STATUS_CONTROL_C_EXIT && result.err == stopped &&
        (result.out == first_done || result.out == first_done + header(urls[1], "MP4"));
    honoured += before_the_batch || reported || wine_default_end;
    EXPECT_TRUE(before_the_batch || reported || wine_default_end)
        << "status " << result.exit_status << "\n" << result.out << result.err;
    EXPECT_EQ(result.left_running, std::vector<int>{});
    std::printf("Ctrl+C at %3lu ms: status %#lx, %s, engine %s\n", delay,
                static_cast<unsigned long>(result.exit_status),
                result.out.empty()                                    ? "no output"
                : result.out == kBanner                               ? "banner"
                : result.out.find(kDone) != std::string::npos         ? "an outcome line"
                : result.out.find(header(urls[1], "MP4")) != std::string::npos ? "a second header"
                                                                        : "a header",
                engine_calls().empty() ? "never started" : went_on ? "went on" : "stopped");
  }
  std::printf("20 runs: %d stops honoured, %d engines went on\n", honoured, went_on_count);
}

TEST_F(OrvaneTest, CtrlCAsTheFolderIsShownStopsTheRunWithoutTheFinalMessage) {
  // After the last outcome line come the summary and the shell's opening
  // of the folder (under Wine, the start of a file manager): a stop there
  // is reported, and the final message is not printed. Runs on the
  // pseudo-terminal, like the tests above.
  if (!on_a_console())
    GTEST_SKIP() << "no console";
  const OutlivingConsoleEvents outliving;
  write_list("https://v.example/a\n");
  RunningProgram running(program({"MP4"}));
  ASSERT_TRUE(wait_until([&] { return running.output_so_far().find(kDone) != std::string::npos; }));
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  const ProgramResult result = running.wait();
  EXPECT_EQ(static_cast<DWORD>(result.exit_status), STATUS_CONTROL_C_EXIT);
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone);
  EXPECT_EQ(result.err, "orvane: interrupted (Ctrl+C)" + nl);
}

TEST_F(OrvaneTest, TheConsoleTitleShowsTheProgressAndIsTheUsersAgainHoweverTheRunEnds) {
  // Under Wine a console is there only on a terminal: the Windows suite
  // runs this test again under a pseudo-terminal.
  if (!on_a_console())
    GTEST_SKIP() << "no console";
  const std::wstring saved = console_title();
  const std::wstring users_title = L"ユーザーの窓 " + std::wstring(2000, L'x') + L" end";
  TempFolder vanishing;  // holds an engine that cannot start twice
  ASSERT_TRUE(CopyFileW(widen(full_path(STAND_IN_DIR) + "\\yt-dlp.exe").c_str(),
                        widen(vanishing / "yt-dlp.exe").c_str(), FALSE));
  const struct {
    std::string name;
    std::string list;
    ProgramRun::Output output;
    std::string path;  // PATH, if not the stand-ins' folder
    bool ctrl_c;
    DWORD exit_status;
    std::vector<std::wstring> titles;  // as the engine saw them
  } cases[] = {
      // The second entry holds ESC: it never reaches the engine.
      {"an ordinary end", "https://v.example/title\nhttps://v.example/title\x1b[2J\n",
       ProgramRun::Output::kTerminal, "", false, 0, {L"orvane [1/2]"}},
      {"a failure that stops the run", "https://v.example/title-vanish\nhttps://v.example/b\n",
       ProgramRun::Output::kTerminal, vanishing.path(), false, 1, {L"orvane [1/2]"}},
      {"Ctrl+C", "https://v.example/title-sleep\n", ProgramRun::Output::kTerminal, "", true,
       static_cast<DWORD>(STATUS_CONTROL_C_EXIT), {L"orvane [1/1]"}},
      // Output that goes elsewhere shows no progress anywhere.
      {"redirected output", "https://v.example/title\n", ProgramRun::Output::kFile, "", false, 0,
       {users_title}},
  };
  const OutlivingConsoleEvents outliving;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(engine_log(), "", false);
    write_list(c.list);
    ASSERT_TRUE(SetConsoleTitleW(users_title.c_str()));
    ProgramRun run = program({"MP4"});
    run.output = c.output;
    if (!c.path.empty())
      run.environment["PATH"] = c.path;
    RunningProgram running(run);
    if (c.ctrl_c) {
      ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the engine never slept";
      ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    }
    const ProgramResult result = running.wait();

    EXPECT_EQ(static_cast<DWORD>(result.exit_status), c.exit_status) << result.err;
    std::vector<std::wstring> titles;
    for (const std::string& title : engine_log_lines("title"))
      titles.push_back(widen(unhex(title)));
    EXPECT_EQ(titles, c.titles);
    EXPECT_TRUE(console_title() == users_title) << "the title is not the user's";
  }
  // The console shows entries with their control characters made visible.
  EXPECT_NE(console_text().find(L"youtube_url: https://v.example/title^[[2J "), std::wstring::npos);
  SetConsoleTitleW(saved.c_str());
}

TEST_F(OrvaneTest, CtrlCIsHeardWhereTheCallerLeftItIgnored) {
  // A caller that starts orvane in a process group of its own (or "start
  // /b") leaves Ctrl+C ignored in it and in all it starts: orvane hears it
  // again, and so does its engine, whichever way that ends on it. Runs on
  // the pseudo-terminal, like the tests above.
  if (!on_a_console())
    GTEST_SKIP() << "no console";
  const OutlivingConsoleEvents outliving;
  const struct {
    std::string engine;
    DWORD engine_status;  // as it ends on Ctrl+C
  } cases[] = {
      {"sleep", 1},  // as yt-dlp
      {"sleep-ctrlcexit", static_cast<DWORD>(STATUS_CONTROL_C_EXIT)},  // no handler of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine);
    write_file(engine_log(), "", false);
    const std::string url = "https://v.example/" + c.engine;
    write_list(url + "\nhttps://v.example/after\n");
    ProgramRun run = program({"MP4"});
    run.new_process_group = true;
    RunningProgram running(run);
    ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the engine never slept";
    // Windows sends Ctrl+C to every process on the console (group 0), and
    // never to one group alone; Wine sends it to one group only, the
    // caller's by default: there it goes to orvane's group too.
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, static_cast<DWORD>(running.pid()));
    ProgramResult result;
    try {
      result = running.wait(20);
    } catch (const std::runtime_error& error) {
      FAIL() << error.what() << "\n" << read_or_empty(engine_log());
    }
    EXPECT_EQ(static_cast<DWORD>(result.exit_status), STATUS_CONTROL_C_EXIT);
    EXPECT_EQ(result.out, kBanner + header(url, "MP4"));
    EXPECT_EQ(result.err, "orvane: interrupted (Ctrl+C)" + nl);
    EXPECT_TRUE(engine_log_lines("woke").empty()) << read_or_empty(engine_log());
    EXPECT_EQ(engine_calls().size(), 1u);
  }
}

TEST(OpenFolder, AFolderTheShellCannotOpenIsAnError) {
  // The report names the path in the full form the shell was given, and
  // the error the shell set: its old-style return codes (SE_ERR_*) are no
  // system error codes.
  TempFolder folder;
  write_file(folder / "clip.orvane-unknown-type", "", false);
  const struct {
    std::string path;
    std::string shown;
    std::vector<DWORD> errors;  // one of them
  } cases[] = {
      {folder.path() + "/missing\\..\\gone", folder / "gone", {ERROR_FILE_NOT_FOUND}},
      // Nothing is set to open such a file. Wine tries to run it instead.
      {folder / "clip.orvane-unknown-type", folder / "clip.orvane-unknown-type",
       {ERROR_NO_ASSOCIATION, ERROR_BAD_EXE_FORMAT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      open_folder(c.path, find_folder_opener());
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      std::vector<std::string> reports;
      for (const DWORD code : c.errors)
        reports.push_back("cannot show the folder " + c.shown + ": " + system_message(code));
      EXPECT_NE(std::find(reports.begin(), reports.end(), error.what()), reports.end())
          << error.what();
    }
  }
}
