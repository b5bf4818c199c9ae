// End-to-end tests with the real yt-dlp engine, fetching from a media server
// that the test starts on 127.0.0.1. yt-dlp's own launcher is served by one
// helper process for the whole batch; a wrapper script of the user's own is
// run once per entry. Both must give the same outcomes and the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "expected_output.h"
#include "file_system.h"
#include "media_server.h"
#include "run_program.h"
#include "temp_folder.h"

namespace {

const char kSystemPath[] = "/usr/bin:/bin";

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The children of process `parent` whose command line holds `needle`.
std::vector<int> children_with(int parent, const std::string& needle) {
  std::vector<int> found;
  std::istringstream children(read_or_empty("/proc/" + std::to_string(parent) + "/task/" +
                                            std::to_string(parent) + "/children"));
  int pid;
  while (children >> pid) {
    if (read_or_empty("/proc/" + std::to_string(pid) + "/cmdline").find(needle) != std::string::npos)
      found.push_back(pid);
  }
  return found;
}

// How many sockets process `pid` holds.
size_t sockets_of(int pid) {
  size_t sockets = 0;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const std::string& fd : list_folder(fds)) {
    char target[64] = {};
    if (readlink((fds + "/" + fd).c_str(), target, sizeof target - 1) > 0 &&
        std::string(target).rfind("socket:", 0) == 0)
      ++sockets;
  }
  return sockets;
}

// The processes whose command line holds `needle`.
std::vector<int> processes_with(const std::string& needle) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  while (const dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (read_or_empty("/proc/" + pid + "/cmdline").find(needle) != std::string::npos)
      found.push_back(std::stoi(pid));
  }
  closedir(proc);
  return found;
}

// The lines of standard output that are orvane's own, the engine's
// progress left out.
std::string orvane_lines(const std::string& out) {
  std::istringstream lines(out);
  std::string line, kept;
  while (std::getline(lines, line)) {
    // The engine's lines begin with a "[tag]", or with a CR where a
    // progress line rewrites itself.
    const bool engine_line = !line.empty() && (line[0] == '[' || line[0] == '\r');
    if (!engine_line)
      kept += line + "\n";
  }
  return kept;
}

class RealEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(find_on_path("yt-dlp")) << "yt-dlp must be installed for these tests";
    base_url_ = server_.url();

    create_directory(home_ / "Desktop");
    // PATH: the desktop opener's stand-in, then the system with the real
    // engine.
    make_executable(tools_ / "xdg-open", read_file(std::string(STAND_IN_DIR) + "/xdg-open"));
    // Every Python that starts logs itself: one per batch with the helper,
    // one per entry without.
    make_executable(python_hook_ / "sitecustomize.py",
                    "import os\n"
                    "with open(" + quoted(logs_ / "python.log") + ", 'a') as log:\n"
                    "    log.write('python %d\\n' % os.getpid())\n");
  }

  static std::string quoted(const std::string& path) { return "'" + path + "'"; }

  std::string download_folder() const { return home_ / "Desktop/orvane"; }

  ProgramRun program(const std::string& format) const {
    ProgramRun run;
    run.argv = {ORVANE_EXE, format};
    run.working_folder = work_.path();
    run.environment = {{"HOME", home_.path()},
                       {"PATH", tools_.path() + ":" + kSystemPath},
                       {"PYTHONPATH", python_hook_.path()},
                       {"ORVANE_TEST_OPENER_LOG", logs_ / "opener.log"}};
    return run;
  }

  /// PATH's yt-dlp is then a shell script that logs and runs the real one.
  void wrap_the_engine() {
    make_executable(tools_ / "yt-dlp", "#!/bin/sh\necho wrapped >> " + quoted(logs_ / "wrapper.log") +
                                           "\nexec /usr/bin/yt-dlp \"$@\"\n");
  }

  size_t pythons_started() const { return count_lines(logs_ / "python.log"); }
  size_t wrapper_runs() const { return count_lines(logs_ / "wrapper.log"); }
  static size_t count_lines(const std::string& path) {
    const std::string text = read_or_empty(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  void write_list(const std::string& text) { write_file(work_ / "youtube_url.txt", text, false); }

  void clear_logs_and_downloads() {
    for (const char* log : {"python.log", "wrapper.log", "opener.log"})
      unlink((logs_ / log).c_str());
    for (const std::string& name : list_folder(download_folder()))
      unlink((download_folder() + "/" + name).c_str());
  }

  TempFolder logs_, home_, work_, tools_, python_hook_;
  MediaServer server_;
  std::string base_url_;
};

}  // namespace

TEST_F(RealEngineTest, TheHelperAndTheEngineProcessGiveTheSameOutcomesAndFiles) {
  const struct {
    std::string format;
    std::vector<std::string> entries;
    std::vector<bool> succeeds;
  } cases[] = {
      {"MP4",
       {base_url_ + "/video.mp4", base_url_ + "/missing.mp4", "", "http://127.0.0.1:1/closed.mp4",
        "plain text", base_url_ + "/audio.mp3"},
       {true, false, false, false, false, true}},
      {"MP3", {base_url_ + "/audio.mp3", base_url_ + "/missing.mp3"}, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    std::string list, expected = kBanner;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      list += c.entries[i] + "\r\n";
      expected += header(c.entries[i], c.format) + (c.succeeds[i] ? kDone : kFailed);
    }
    expected += kFinished;
    write_list(list);

    // yt-dlp's own launcher: one helper.
    unlink((tools_ / "yt-dlp").c_str());
    const ProgramResult helped = run_program(program(c.format));
    const std::vector<std::string> helped_files = list_folder(download_folder());
    EXPECT_EQ(pythons_started(), 1u);
    clear_logs_and_downloads();

    // A wrapper of the user's own: run as itself, once per entry.
    wrap_the_engine();
    const ProgramResult wrapped = run_program(program(c.format));
    const std::vector<std::string> wrapped_files = list_folder(download_folder());
    EXPECT_EQ(wrapper_runs(), c.entries.size());
    EXPECT_EQ(pythons_started(), c.entries.size());
    clear_logs_and_downloads();

    for (const ProgramResult* result : {&helped, &wrapped}) {
      EXPECT_EQ(result->exit_status, 0) << result->err;
      EXPECT_EQ(orvane_lines(result->out), expected);
    }
    EXPECT_EQ(helped_files, wrapped_files);
    EXPECT_FALSE(helped_files.empty());
    EXPECT_EQ(helped.err, wrapped.err);
  }
}

TEST_F(RealEngineTest, TheZipReleaseIsServedByAHelperToo) {
  // A zip release as yt-dlp publishes it: "#!/usr/bin/env python3", then a
  // zip holding the yt_dlp package.
  ProgramRun build;
  build.argv = {"/usr/bin/python3", "-c",
                "import os, sys, yt_dlp, zipfile\n"
                "package = os.path.dirname(yt_dlp.__file__)\n"
                "with open(sys.argv[1], 'wb') as out:\n"
                "    out.write(b'#!/usr/bin/env python3\\n')\n"
                "    with zipfile.ZipFile(out, 'w') as z:\n"
                "        z.writestr('__main__.py', 'import yt_dlp\\nyt_dlp.main()\\n')\n"
                "        for folder, _, files in os.walk(package):\n"
                "            for name in files:\n"
                "                if name.endswith('.py'):\n"
                "                    path = os.path.join(folder, name)\n"
                "                    z.write(path, os.path.relpath(path, os.path.dirname(package)))\n"
                "os.chmod(sys.argv[1], 0o755)\n",
                tools_ / "yt-dlp"};
  build.working_folder = logs_.path();
  ASSERT_EQ(run_program(build).exit_status, 0);
  write_list(base_url_ + "/video.mp4\n" + base_url_ + "/missing.mp4\n" + base_url_ + "/audio.mp3\n");

  const ProgramResult result = run_program(program("MP4"));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(orvane_lines(result.out),
            kBanner + header(base_url_ + "/video.mp4", "MP4") + kDone +
                header(base_url_ + "/missing.mp4", "MP4") + kFailed +
                header(base_url_ + "/audio.mp3", "MP4") + kDone + kFinished);
  EXPECT_EQ(pythons_started(), 1u);
  EXPECT_EQ(list_folder(download_folder()).size(), 2u);
}

TEST_F(RealEngineTest, AHelperKilledDuringAnEntryFailsItAndANewOneServesTheNext) {
  // The second entry takes three seconds to answer: the helper is killed
  // while it waits for that answer.
  write_list(base_url_ + "/video.mp4\n" + base_url_ + "/delayed.mp4\n" + base_url_ +
             "/audio.mp3\n");
  ProgramRun run = program("MP4");
  run.output = ProgramRun::Output::kPipe;
  RunningProgram running(run);
  // Once the first outcome line is out, the helper waits for what comes.
  std::string out;
  ASSERT_TRUE(read_until(running.output_pipe(), &out, [](const std::string& read) {
    return read.find(kDone) != std::string::npos;
  }));
  const std::vector<int> helpers = children_with(running.pid(), "orvane-engine-helper");
  ASSERT_EQ(helpers.size(), 1u);
  // Its second socket is its connection to the media server.
  ASSERT_TRUE(wait_until([&] { return sockets_of(helpers[0]) >= 2; }));
  kill(helpers[0], SIGKILL);
  ProgramResult result = running.wait();
  result.out = out + result.out;

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(orvane_lines(result.out),
            kBanner + header(base_url_ + "/video.mp4", "MP4") + kDone +
                header(base_url_ + "/delayed.mp4", "MP4") + kFailed +
                header(base_url_ + "/audio.mp3", "MP4") + kDone + kFinished);
  EXPECT_EQ(pythons_started(), 2u);  // no entry ran twice
  EXPECT_TRUE(file_exists(download_folder() + "/audio [audio].mp3"));
}

TEST_F(RealEngineTest, CtrlCInASlowDownloadEndsTheRunAndEveryProcess) {
  const struct {
    std::string name;
    bool wrapped;
  } cases[] = {{"helper", false}, {"engine process", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wrapped)
      wrap_the_engine();
    const std::string slow = base_url_ + "/slow.mp4";
    write_list(slow + "\n" + base_url_ + "/video.mp4\n");
    RunningProgram running(program("MP4"));
    ASSERT_TRUE(wait_until([&] {
      for (const std::string& name : list_folder(download_folder()))
        if (name.find(".part") != std::string::npos)
          return true;
      return false;
    })) << "the download never started";
    EXPECT_EQ(children_with(running.pid(), "orvane-engine-helper").size(), c.wrapped ? 0u : 1u);
    kill(-running.pid(), SIGINT);  // as the terminal does on Ctrl+C
    const ProgramResult result = running.wait();

    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_EQ(orvane_lines(result.out), kBanner + header(slow, "MP4"));
    const std::string report = "orvane: interrupted (SIGINT)" + nl;
    EXPECT_TRUE(result.err.size() >= report.size() &&
                result.err.compare(result.err.size() - report.size(), report.size(), report) == 0)
        << result.err;
    EXPECT_TRUE(processes_with(slow).empty()) << "an engine still runs";
    // A helper left behind would have come to this test process.
    EXPECT_TRUE(result.left_running.empty()) << "a helper still runs";
    bool part_kept = false;
    for (const std::string& name : list_folder(download_folder()))
      part_kept |= name.find(".part") != std::string::npos;
    EXPECT_TRUE(part_kept);
    clear_logs_and_downloads();
  }
}

TEST_F(RealEngineTest, ARunThatDownloadsNothingStartsNoPython) {
  write_list(base_url_ + "/video.mp4\n");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"mp4"}}) {
    ProgramRun run = program("MP4");
    run.argv.resize(1);
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(pythons_started(), 0u);
  }
}
