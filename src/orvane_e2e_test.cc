// End-to-end tests with the real yt-dlp engine, fetching from a media server
// that the test starts on 127.0.0.1.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "expected_output.h"
#include "file_system.h"
#include "run_program.h"
#include "temp_folder.h"

namespace {

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// True while some process has `needle` in its command line.
bool process_running_with(const std::string& needle) {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (const dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    try {
      if (read_file("/proc/" + pid + "/cmdline").find(needle) != std::string::npos)
        found = true;
    } catch (const std::exception&) {
    }
  }
  closedir(proc);
  return found;
}

class RealEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    engine_ = find_on_path("yt-dlp");
    ASSERT_TRUE(engine_) << "yt-dlp must be installed for these tests";
    ProgramRun server;
    server.argv = {"/usr/bin/env", "python3", MEDIA_SERVER, logs_ / "port"};
    server.working_folder = logs_.path();
    server_ = std::make_unique<RunningProgram>(server);
    ASSERT_TRUE(wait_until([&] { return file_exists(logs_ / "port"); })) << "no media server";
    base_url_ = "http://127.0.0.1:" + read_file(logs_ / "port");

    create_directory(home_ / "Desktop");
    // PATH: the desktop opener's stand-in, then the system with the real engine.
    write_file(tools_ / "xdg-open", read_file(std::string(STAND_IN_DIR) + "/xdg-open"), false);
    chmod((tools_ / "xdg-open").c_str(), 0755);
  }

  std::string download_folder() const { return home_ / "Desktop/orvane"; }

  ProgramRun program(const std::string& format) const {
    ProgramRun run;
    run.argv = {ORVANE_EXE, format};
    run.working_folder = work_.path();
    const std::string system_path = environment_variable("PATH").value_or("/usr/bin:/bin");
    run.environment = {{"HOME", home_.path()},
                       {"PATH", tools_.path() + ":" + system_path},
                       {"ORVANE_TEST_OPENER_LOG", logs_ / "opener.log"}};
    return run;
  }

  void write_list(const std::string& text) { write_file(work_ / "youtube_url.txt", text, false); }

  std::optional<std::string> engine_;
  TempFolder logs_, home_, work_, tools_;
  std::unique_ptr<RunningProgram> server_;
  std::string base_url_;
};

}  // namespace

TEST_F(RealEngineTest, FetchesVideoAndAudioAndReportsAMissingPage) {
  const struct {
    std::string format;
    std::string media;
    std::string extension;
  } cases[] = {{"MP4", "/video.mp4", ".mp4"}, {"MP3", "/audio.mp3", ".mp3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string missing = base_url_ + "/missing" + c.extension;
    const std::string media = base_url_ + c.media;
    write_list(missing + "\r\n" + media + "\r\n");
    const ProgramResult result = run_program(program(c.format));

    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The engine's own progress goes to the same output, between our lines.
    const std::string& out = result.out;
    const size_t first = out.find(header(missing, c.format));
    const size_t failed = out.find(kFailed, first);
    const size_t second = out.find(header(media, c.format), failed);
    const size_t done = out.find(kDone, second);
    EXPECT_EQ(out.rfind(kBanner, 0), 0u) << out;
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(failed, std::string::npos) << out;
    EXPECT_NE(second, std::string::npos) << out;
    EXPECT_NE(done, std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - kFinished.size()), kFinished);

    bool landed = false;
    for (const std::string& name : list_folder(download_folder()))
      landed |= name.size() > c.extension.size() &&
                name.compare(name.size() - c.extension.size(), std::string::npos,
                             c.extension) == 0;
    EXPECT_TRUE(landed) << "no " << c.extension << " in the folder";
  }
}

TEST_F(RealEngineTest, CtrlCInASlowDownloadEndsTheRunAndTheEngine) {
  const std::string slow = base_url_ + "/slow.mp4";
  write_list(slow + "\n" + base_url_ + "/video.mp4\n");
  RunningProgram running(program("MP4"));
  ASSERT_TRUE(wait_until([&] {
    for (const std::string& name : list_folder(download_folder()))
      if (name.find(".part") != std::string::npos)
        return true;
    return false;
  })) << "the download never started";
  kill(-running.pid(), SIGINT);  // as the terminal does on Ctrl+C
  const ProgramResult result = running.wait();

  EXPECT_EQ(result.exit_status, 130);
  EXPECT_EQ(result.out.find(kFailed), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(kDone), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("/video.mp4"), std::string::npos) << "no later entry";
  EXPECT_NE(result.err.find("orvane: interrupted (SIGINT)" + nl), std::string::npos) << result.err;
  EXPECT_FALSE(process_running_with(slow));
}
