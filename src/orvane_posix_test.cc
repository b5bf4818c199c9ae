// Tests of the built program that only POSIX systems can run: signals and
// the processes the engine leaves, standard output that fails, terminals,
// and where programs are looked for.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "file_system.h"
#include "orvane_fixture.h"
#include "shift_jis.h"

using namespace std::string_literals;

namespace {

// A copy of a stand-in, made executable.
void copy_stand_in(const std::string& name, const std::string& to) {
  make_executable(to, read_file(std::string(STAND_IN_DIR) + "/" + name));
}

// What the kernel says process `pid` sleeps in, such as "pipe_write".
std::string waiting_channel(int pid) {
  try {
    return read_file("/proc/" + std::to_string(pid) + "/wchan");
  } catch (const std::exception&) {
    return "";
  }
}

// A process that runs and has not ended: a zombie has ended.
bool process_runs(int pid) {
  const std::string stat = read_or_empty("/proc/" + std::to_string(pid) + "/stat");
  const size_t after_command = stat.rfind(')');
  return after_command != std::string::npos && after_command + 2 < stat.size() &&
         stat[after_command + 2] != 'Z';
}

// The state /proc gives process `pid`, such as 'S' or 'T' (stopped); 0
// once it has gone.
char process_state(int pid) {
  const std::string stat = read_or_empty("/proc/" + std::to_string(pid) + "/stat");
  const size_t after_command = stat.rfind(')');
  return after_command != std::string::npos && after_command + 2 < stat.size()
             ? stat[after_command + 2]
             : 0;
}

// The parent of process `pid`, or 0.
int parent_of(int pid) {
  const std::string stat = read_or_empty("/proc/" + std::to_string(pid) + "/stat");
  const size_t after_command = stat.rfind(')');
  return after_command == std::string::npos ? 0 : std::atoi(stat.c_str() + after_command + 4);
}

// True once signal `signal_number` waits for process `pid` (it holds it
// back), within `seconds`.
// Whether process `pid` has a child that `ps` names `name`.
bool has_child_named(int pid, const std::string& name) {
  const std::string id = std::to_string(pid);
  std::istringstream children(read_or_empty("/proc/" + id + "/task/" + id + "/children"));
  for (std::string child; children >> child;) {
    if (read_or_empty("/proc/" + child + "/comm") == name + "\n")
      return true;
  }
  return false;
}

bool signal_pending(int pid, int signal_number, double seconds) {
  return wait_until(
      [&] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
          if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) {
            if ((std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1)
              return true;
          }
        }
        return false;
      },
      seconds);
}

// A program on a terminal of its own, as a user runs it in a terminal
// window: the leader of the terminal's session, in its foreground group, so
// that Ctrl+C typed there reaches it, and what it starts. Whatever of its
// group is left is killed at the end.
class OnTerminal {
 public:
  explicit OnTerminal(const ProgramRun& run) {
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("ORVANE_TEST_GATE_PID", std::to_string(getpid()).c_str(), 1);
      become_program(run);
    }
  }
  ~OnTerminal() {
    if (!ended_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(terminal_);
  }
  OnTerminal(const OnTerminal&) = delete;
  OnTerminal& operator=(const OnTerminal&) = delete;

  int pid() const { return pid_; }
  void type(const std::string& keys) { ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  /// Waits up to `seconds` for its end, reading what it shows meanwhile;
  /// false if it has not ended by then.
  bool wait(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      pollfd readable = {terminal_, POLLIN, 0};
      if (poll(&readable, 1, 20) > 0) {
        char buffer[4096];
        const ssize_t got = read(terminal_, buffer, sizeof buffer);
        if (got > 0)
          shown_.append(buffer, static_cast<size_t>(got));
      }
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        return true;
      }
    }
    return false;
  }
  /// Its status, once wait() has seen its end.
  int status() const { return status_; }
  const std::string& shown() const { return shown_; }

 private:
  int terminal_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::string shown_;
};

}  // namespace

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

TEST_F(OrvaneTest, TheEngineOnPathComesFirstThenTheOneBesideOrvane) {
  // A renamed copy of orvane with an engine beside it that fails every
  // download.
  TempFolder install;
  const std::string copy = install / "renamed-tool";
  make_executable(copy, read_file(ORVANE_EXE));
  make_executable(install / "yt-dlp", "#!/bin/sh\nexit 1\n");
  TempFolder opener_only;
  copy_stand_in("xdg-open", opener_only / "xdg-open");
  write_list("https://v.example/a\n");

  const struct {
    std::string path;
    std::string outcome;
  } cases[] = {
      {STAND_IN_DIR, kDone},           // PATH's engine wins
      {opener_only.path(), kFailed},   // none on PATH: the one beside is used
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ProgramRun renamed = program({"MP4"});
    renamed.argv[0] = copy;
    renamed.environment["PATH"] = c.path;
    const ProgramResult result = run_program(renamed);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The banner and the folder keep the program's own name.
    EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + c.outcome + kFinished);
    EXPECT_TRUE(folder_exists(download_folder()));
  }
}

TEST_F(OrvaneTest, ProgramsAreFoundOnlyInFullyQualifiedPathEntries) {
  // Empty and relative PATH entries name the working folder of the moment:
  // the start folder, or later the download folder, which holds downloaded
  // files. Programs planted there must never run.
  const std::string planted_log = logs_ / "planted.log";
  const std::string planted = "#!/bin/sh\necho \"$0\" >> '" + planted_log + "'\n";
  create_directory(download_folder());
  create_directory(work_ / "relative");
  for (const std::string& folder :
       {work_.path(), work_ / "relative", download_folder()}) {
    make_executable(folder + "/yt-dlp", planted);
    make_executable(folder + "/xdg-open", planted);
  }
  write_list("https://v.example/a\n");
  ProgramRun run = program({"MP4"});
  run.environment["PATH"] = ":relative:.::" + std::string(STAND_IN_DIR) + ":";
  const ProgramResult result = run_program(run);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_or_empty(planted_log), "");
  EXPECT_EQ(engine_calls().size(), 1u);
  EXPECT_EQ(opened_folders(), std::vector<std::string>{download_folder()});
}

#if !defined(__SANITIZE_ADDRESS__)  // a sanitized program needs /proc itself
TEST_F(OrvaneTest, WorksWithoutProc) {
  // Without /proc this program cannot tell where its own file is; it then
  // looks for the engine on PATH alone. Needs a mount namespace (root).
  write_list("https://v.example/a\n");
  ProgramRun run = program({"MP4"});
  run.argv = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
              "/bin/mount -t tmpfs none /proc || exit 99; exec \"$0\" MP4", ORVANE_EXE};
  const ProgramResult result = run_program(run);
  if (result.exit_status == 99 || result.err.rfind("unshare:", 0) == 0)
    GTEST_SKIP() << "no mount namespace here: " << result.err;
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone + kFinished);
}
#endif

// A FIFO without a writer would hang the read; a link to a device would
// fill memory up to the size limit.
TEST_F(OrvaneTest, AListThatIsNoRegularFileIsRefusedBeforeItIsRead) {
  const std::string list = work_ / "youtube_url.txt";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
    std::remove(list.c_str());
    ASSERT_EQ(fifo ? mkfifo(list.c_str(), 0600) : symlink("/dev/zero", list.c_str()), 0);
    const ProgramResult result = run({"MP4"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "orvane: cannot read " + list +
                              ": it is not a regular file (it may be a pipe or a device)" + nl);
  }
}

TEST_F(OrvaneTest, AStartThatFindsNoProcessToSpareIsTriedAgain) {
  // A user allowed five processes: orvane, its guard and an engine, whose
  // child, out of reach in a session of its own, holds a fourth and a
  // fifth slot for half a second after each entry. Needs root, to become
  // that user, who reaches the programs only in a folder open to all: the
  // build's own folder may be in one of root's private folders.
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root";
  TempFolder programs;
  chmod(programs.path().c_str(), 0755);
  make_executable(programs / "orvane", read_file(ORVANE_EXE));
  copy_stand_in("yt-dlp", programs / "yt-dlp");
  copy_stand_in("xdg-open", programs / "xdg-open");
  write_list("https://v.example/detach\nhttps://v.example/detach\nhttps://v.example/detach\n");
  for (const TempFolder* folder : {&home_, &work_, &logs_})
    chmod(folder->path().c_str(), 0777);
  for (const std::string& folder : {desktop(), download_folder()}) {
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
  }
  write_file(engine_log(), "", false);
  chmod(engine_log().c_str(), 0666);
  ProgramRun run = program({"MP4"});
  run.argv = {"/usr/bin/prlimit", "--nproc=5", "/usr/bin/setpriv", "--reuid=nobody",
              "--regid=nogroup", "--clear-groups", programs / "orvane", "MP4"};
  run.environment["PATH"] = programs.path();
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(engine_calls().size(), 3u);
}

TEST_F(OrvaneTest, WhatCannotBeEndedIsGivenUpAndTheBatchGoesOn) {
  // The engine leaves a process that has become root, which orvane, run as
  // another user, can neither end nor kill: it is left to the system after
  // the grace and the give-up time. Needs root, for that process and user.
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root";
  TempFolder programs;
  chmod(programs.path().c_str(), 0755);
  make_executable(programs / "orvane", read_file(ORVANE_EXE));
  copy_stand_in("xdg-open", programs / "xdg-open");
  make_executable(programs / "root-python", read_file("/usr/bin/python3"));
  chmod((programs / "root-python").c_str(), 04755);
  make_executable(programs / "yt-dlp",
                  "#!/bin/sh\nmark=" + logs_ / "root-$$" + "\n'" + programs / "root-python" +
                      "' -c 'import os, sys, time; os.setuid(0); open(sys.argv[1], \"w\").close(); "
                      "time.sleep(300)' \"$mark\" &\n"
                      "for i in $(seq 100); do [ -e \"$mark\" ] && exit 0; sleep 0.1; done\nexit 1\n");
  write_list("https://v.example/a\nhttps://v.example/b\n");
  for (const TempFolder* folder : {&home_, &work_, &logs_})
    chmod(folder->path().c_str(), 0777);
  for (const std::string& folder : {desktop(), download_folder()}) {
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
  }
  ProgramRun run = program({"MP4"});
  // A user of its own: the test above counts every process of nobody's.
  run.argv = {"/usr/bin/setpriv", "--reuid=65532", "--regid=65532", "--clear-groups",
              programs / "orvane", "MP4"};
  run.environment["PATH"] = programs.path() + ":/usr/bin:/bin";
  // What it left is this test's to end, at once.
  const ProgramResult result = RunningProgram(run).wait(kProgramDeadlineSeconds, 0);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone +
                            header("https://v.example/b", "MP4") + kDone + kFinished);
}

TEST_F(OrvaneTest, AnOpenerThatCannotStartStopsTheRunWithoutTheFinalMessage) {
  TempFolder engine_only;
  copy_stand_in("yt-dlp", engine_only / "yt-dlp");
  write_list("https://v.example/a\n");
  ProgramRun no_opener = program({"MP4"});
  no_opener.environment["PATH"] = engine_only.path();
  const ProgramResult result = run_program(no_opener);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone);
  const std::string sudo = geteuid() == 0 ? "" : "sudo ";
  const std::string install = "  install it (Debian, Ubuntu):" + nl + "    " + sudo +
                              "apt install xdg-utils" + nl;
  // Told before the first download, and again where the folder is not shown.
  EXPECT_EQ(result.err, "orvane: warning: xdg-open is not on PATH, so the folder cannot be shown "
                        "at the end" + nl + install +
                        "orvane: cannot start xdg-open: it is not on PATH" + nl + install);
}

TEST_F(OrvaneTest, TheOpenersOwnLookUpsNeverFindWhatTheDownloadFolderHolds) {
  // xdg-open is a shell script that runs `which` and more from PATH, in the
  // download folder, where a downloaded `which` may lie.
  const std::string mark = logs_ / "planted which ran";
  const std::string opened = logs_ / "opened";
  create_directory(download_folder());
  make_executable(download_folder() + "/which", "#!/bin/sh\ntouch '" + mark + "'\n");
  create_directory(logs_ / "bin");
  make_executable(logs_ / "bin/xdg-open",
                  "#!/bin/sh\nwhich sh >/dev/null\necho \"$PATH\" > '" + opened + "'\n");
  write_list("https://v.example/a\n");
  ProgramRun run = program({"MP4"});
  const std::string kept = logs_ / "bin" + ":" + STAND_IN_DIR + ":/usr/bin:/bin";
  run.environment["PATH"] = ":" + kept;
  const ProgramResult result = run_program(run);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_TRUE(wait_until([&] { return !read_or_empty(opened).empty(); }));
  EXPECT_EQ(read_or_empty(opened), kept + "\n");
  EXPECT_FALSE(std::ifstream(mark).good());
}

TEST_F(OrvaneTest, TheOpenerRunsOnItsOwnAndHoldsNoOutput) {
  // A file manager that stays: the pipe orvane writes to must still end
  // when orvane does.
  write_list("https://v.example/a\n");
  ProgramRun run = program({"MP4"});
  run.output = ProgramRun::Output::kPipe;
  run.environment["ORVANE_TEST_OPENER_SLEEP"] = "1";
  RunningProgram running(run);
  ASSERT_TRUE(wait_until([&] { return read_or_empty(opener_log()).find("opener ") != std::string::npos; }));
  const ProgramResult result = running.wait(kProgramDeadlineSeconds, 0);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("https://v.example/a", "MP4") + kDone + kFinished);
  ASSERT_EQ(result.left_running.size(), 1u) << "the opener should outlive orvane";
  EXPECT_NE(read_or_empty(opener_log()).find(
                "opener " + std::to_string(result.left_running[0]) +
                " leads-session 1 null-streams 1"),
            std::string::npos)
      << read_or_empty(opener_log());
}

TEST_F(OrvaneTest, OutputThatCannotBeWrittenStopsTheRun) {
  write_list("https://v.example/a\nhttps://v.example/b\n");
  const struct {
    std::string name;
    ProgramRun::Output output;
    std::string path;
    bool ignore_sigpipe;
    std::string why;
  } cases[] = {
      {"closed", ProgramRun::Output::kClosed, "", false, "Bad file descriptor"},
      {"full disk", ProgramRun::Output::kFile, "/dev/full", false, "No space left on device"},
      {"broken pipe", ProgramRun::Output::kPipeWithoutReader, "", true, "Broken pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = program({"MP4"});
    run.output = c.output;
    run.output_path = c.path;
    run.ignore_sigpipe = c.ignore_sigpipe;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "orvane: cannot write to standard output: " + c.why + nl);
    EXPECT_TRUE(engine_calls().empty());
    EXPECT_TRUE(opened_folders().empty());
  }

  // With SIGPIPE as it comes, a reader that went away ends orvane by it.
  ProgramRun run = program({"MP4"});
  run.output = ProgramRun::Output::kPipeWithoutReader;
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_TRUE(engine_calls().empty());
}

TEST_F(OrvaneTest, ANonBlockingOutputWithASlowReaderLosesNothing) {
  // Each header is larger than a pipe holds (64 KiB), and the reader pauses
  // after each read: orvane's writes find the pipe full again and again.
  std::vector<std::string> entries;
  for (const char fill : {'a', 'b', 'c'})
    entries.push_back("https://v.example/" + std::string(100 * 1024, fill));
  write_entries(entries);
  ProgramRun run = program({"MP4"});
  run.output = ProgramRun::Output::kPipe;
  run.nonblocking_output = true;
  RunningProgram running(run);
  std::string out;
  ASSERT_TRUE(read_until(running.output_pipe(), &out, nullptr, kProgramDeadlineSeconds, 20));
  running.close_output_pipe();
  const ProgramResult result = running.wait();

  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string expected = kBanner;
  for (const std::string& entry : entries)
    expected += header(entry, "MP4") + kDone;
  EXPECT_TRUE(out == expected + kFinished)
      << out.size() << " bytes of " << expected.size() + kFinished.size();
}

TEST_F(OrvaneTest, CtrlCTypedAsTheEngineStartsStillEndsItWithinSeconds) {
  // orvane is held just before it starts the engine, and Ctrl+C is typed on
  // its terminal then: the engine, started after it, never had it from the
  // terminal.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime must come first: no library is preloaded";
#endif
  write_list("https://v.example/sleep-grandchild\n");
  int gate[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, gate), 0);
  fcntl(gate[0], F_SETFD, FD_CLOEXEC);
  ProgramRun run = program({"MP4"});
  run.environment["LD_PRELOAD"] = STOP_AT_START;
  run.environment["ORVANE_TEST_GATE_FD"] = std::to_string(gate[1]);
  OnTerminal orvane(run);
  close(gate[1]);
  pollfd held = {gate[0], POLLIN, 0};
  ASSERT_EQ(poll(&held, 1, 20000), 1) << "orvane never started the engine";
  char byte;
  ASSERT_EQ(read(gate[0], &byte, 1), 1);
  // orvane is held here: a guard that is not there yet never comes.
  EXPECT_TRUE(wait_until([&] { return has_child_named(orvane.pid(), "engine-guard"); }, 5))
      << "the engine starts unguarded";
  orvane.type("\x03");
  // The terminal sends it on its own time; orvane holds it back here.
  signal_pending(orvane.pid(), SIGINT, 1);
  ASSERT_EQ(write(gate[0], &byte, 1), 1);
  close(gate[0]);

  ASSERT_TRUE(orvane.wait(15)) << "orvane still waits for the engine: " << orvane.shown();
  EXPECT_TRUE(WIFSIGNALED(orvane.status()) && WTERMSIG(orvane.status()) == SIGINT)
      << orvane.shown();
  EXPECT_NE(orvane.shown().find("orvane: interrupted (SIGINT)"), std::string::npos);
  for (const char* started : {"sleeping", "grandchild"}) {
    for (const std::string& pid : engine_log_lines(started))
      EXPECT_TRUE(wait_until([&] { return !process_runs(std::stoi(pid)); }, 5)) << started;
  }
}

TEST_F(OrvaneTest, CtrlCStopsTheScriptThatRunsOrvaneToo) {
  // A shell goes on after a program that handled Ctrl+C itself; it stops
  // when the program dies by the signal.
  TempFolder engine;
  make_executable(engine / "yt-dlp", "#!/bin/sh\nexec '" + std::string(STAND_IN_DIR) +
                                         "/yt-dlp' \"$@\" https://v.example/sleep\n");
  const std::string root = std::string(MEDIA_SERVER).substr(0, std::string(MEDIA_SERVER).rfind("/test/"));
  const struct {
    std::string name;
    std::vector<std::string> argv;
    std::string not_shown;  // what the script shows only if it goes on
  } cases[] = {
      {"a loop of three runs",
       {"/bin/bash", "-c", "for i in 1 2 3; do \"$0\" MP4; echo \"after $i status $?\"; done",
        full_path(ORVANE_EXE)},
       "after 1"},
      {"tools/try.sh", {root + "/tools/try.sh", full_path(ORVANE_EXE)}, "== exit status"},
  };
  write_list("https://v.example/sleep\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(engine_log(), "", false);
    ProgramRun run = program({});
    run.argv = c.argv;
    run.environment["PATH"] = engine.path() + ":/usr/bin:/bin";
    OnTerminal script(run);
    ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the engine never started";
    script.type("\x03");
    ASSERT_TRUE(script.wait(15)) << "the script went on: " << script.shown();
    EXPECT_TRUE(WIFSIGNALED(script.status()) && WTERMSIG(script.status()) == SIGINT)
        << script.shown();
    EXPECT_EQ(script.shown().find(c.not_shown), std::string::npos) << script.shown();
    EXPECT_EQ(engine_log_lines("sleeping").size(), 1u);
  }
}

TEST_F(OrvaneTest, CtrlCReachesTheEngineThatAWrapperRunsUnderTimeout) {
  // GNU timeout moves the engine to a process group of its own, out of
  // the wrapper's.
  TempFolder engine;
  make_executable(engine / "yt-dlp", "#!/bin/sh\n/usr/bin/timeout 300 '" +
                                         std::string(STAND_IN_DIR) + "/yt-dlp' \"$@\"\n");
  write_list("https://v.example/sleep\n");
  ProgramRun run = program({"MP4"});
  run.environment["PATH"] = engine.path() + ":/usr/bin:/bin";
  OnTerminal orvane(run);
  const int sleeping = wait_for_engine_log("sleeping");
  ASSERT_NE(sleeping, 0) << "the engine never started";
  orvane.type("\x03");
  ASSERT_TRUE(orvane.wait(15)) << orvane.shown();
  EXPECT_TRUE(WIFSIGNALED(orvane.status()) && WTERMSIG(orvane.status()) == SIGINT)
      << orvane.shown();
  EXPECT_TRUE(wait_until([&] { return !process_runs(sleeping); }, 5)) << "the engine runs on";
}

TEST_F(OrvaneTest, CtrlZSuspendsTheEngineWithOrvane) {
  // A shell with job control runs orvane as a job of its own; the engine
  // has a group of its own, which Ctrl+Z does not reach.
  write_list("https://v.example/sleep\n");
  ProgramRun run = program({});
  run.argv = {"/bin/bash", "-c", "set -m; \"$0\" MP4; read -t 30 _", full_path(ORVANE_EXE)};
  OnTerminal shell(run);
  const int engine = wait_for_engine_log("sleeping");
  ASSERT_NE(engine, 0);
  const int orvane = parent_of(engine);
  shell.type("\x1a");
  EXPECT_TRUE(wait_until([&] { return process_state(orvane) == 'T'; }, 10)) << "orvane runs on";
  EXPECT_TRUE(wait_until([&] { return process_state(engine) == 'T'; }, 10))
      << "the engine runs on";
  kill(orvane, SIGCONT);  // as "fg" does
  EXPECT_TRUE(wait_until([&] { return process_state(engine) == 'S'; }, 10))
      << "the engine stays stopped";
  kill(orvane, SIGTERM);
  EXPECT_TRUE(wait_until([&] { return process_state(engine) == 0 || process_state(engine) == 'Z'; }, 10));
}

TEST_F(OrvaneTest, AStopBetweenDownloadsStartsNoFurtherEngine) {
  // Standard output is a one-page pipe that is full after the first entry's
  // outcome, so orvane waits in the write of the second header; the stop
  // comes then.
  write_list("https://v.example/instant\nhttps://v.example/second\n");
  const std::string before_block = kBanner + header("https://v.example/instant", "MP4") + kDone;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
  ASSERT_EQ(fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096), 4096);
  const std::string filler(4096 - before_block.size(), 'f');
  ASSERT_EQ(write(pipe_ends[1], filler.data(), filler.size()),
            static_cast<ssize_t>(filler.size()));
  ProgramRun run = program({"MP4"});
  run.output = ProgramRun::Output::kFile;
  run.output_path = "/dev/fd/" + std::to_string(pipe_ends[1]);
  RunningProgram running(run);
  close(pipe_ends[1]);
  const bool blocked = wait_until([&] {
    return waiting_channel(running.pid()).find("pipe_write") != std::string::npos;
  });
  if (!blocked) {
    close(pipe_ends[0]);
    GTEST_SKIP() << "cannot see where the program waits (/proc/PID/wchan)";
  }
  kill(running.pid(), SIGTERM);
  std::string out;
  EXPECT_TRUE(read_until(pipe_ends[0], &out, nullptr)) << "the output never ended";
  close(pipe_ends[0]);
  const ProgramResult result = running.wait();

  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(out, filler + before_block + header("https://v.example/second", "MP4"));
  EXPECT_EQ(result.err, "orvane: interrupted: asked to terminate (SIGTERM)" + nl);
  EXPECT_EQ(engine_calls().size(), 1u);
  EXPECT_TRUE(opened_folders().empty());
}

TEST_F(OrvaneTest, ATerminalSeesEntriesDefangedAndTheProgressInItsTitle) {
  const std::string forged = "https://v.example/a\x1b[1A\x1b[2K変換完了\x1b]0;pwned\x07";
  const std::string shown = "https://v.example/a^[[1A^[[2K変換完了^[]0;pwned^G";
  std::string list;
  ASSERT_EQ(encode_shift_jis(forged + "\nhttps://v.example/b\n", &list), std::string::npos);
  write_list(list);
  const std::string push = "\x1b[22;0t", pop = "\x1b[23;0t";
  const auto title = [](const std::string& progress) { return "\x1b]0;orvane [" + progress + "]\x07"; };
  const struct {
    std::optional<std::string> term;
    std::string out;
  } cases[] = {
      {"xterm-256color", kBanner + push + title("1/2") + header(shown, "MP4") + kFailed +
                             title("2/2") + header("https://v.example/b", "MP4") + kDone + pop +
                             kFinished},
      {"dumb", kBanner + header(shown, "MP4") + kFailed + header("https://v.example/b", "MP4") +
                   kDone + kFinished},
      {std::nullopt, kBanner + header(shown, "MP4") + kFailed +
                         header("https://v.example/b", "MP4") + kDone + kFinished},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term.value_or("no TERM"));
    ProgramRun run = program({"MP4"});
    run.output = ProgramRun::Output::kTerminal;
    run.environment["TERM"] = c.term;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    // The engine never gets the forged entry.
    const std::vector<EngineCall> calls = engine_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].url(), "https://v.example/b");
    write_file(engine_log(), "", false);
  }

  // Ctrl+Z puts the user's title back while orvane is suspended, and fg
  // shows orvane's again; a stop puts it back too.
  write_list("https://v.example/sleep\n");
  ProgramRun run = program({"MP4"});
  run.output = ProgramRun::Output::kTerminal;
  run.environment["TERM"] = "xterm";
  RunningProgram running(run);
  ASSERT_NE(wait_for_engine_log("sleeping"), 0);
  kill(running.pid(), SIGTSTP);
  EXPECT_TRUE(wait_until([&] { return process_state(running.pid()) == 'T'; }, 10));
  kill(running.pid(), SIGCONT);
  EXPECT_TRUE(wait_until([&] { return process_state(running.pid()) == 'S'; }, 10));
  kill(running.pid(), SIGTERM);
  const ProgramResult result = running.wait();
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(result.out, kBanner + push + title("1/1") + header("https://v.example/sleep", "MP4") +
                            pop + push + title("1/1") + pop);
}

TEST_F(OrvaneTest, AListTooLargeIsRefusedBeforeAnythingIsMade) {
  // Sparse: its size says it all. The reader's limit on a file that never
  // ends is url_list_test.cc's.
  write_file(work_ / "youtube_url.txt", "", false);
  ASSERT_EQ(truncate((work_ / "youtube_url.txt").c_str(), (off_t{128} << 20) + 1), 0);
  const std::string list = work_ / "youtube_url.txt";
  for (const auto& [lang, report] :
       {std::pair<std::string, std::string>{"C", "cannot read " + list + ": larger than 128 MiB"},
        {"ja_JP.UTF-8", list + " を読み込めません: 128 MiB より大きいファイルです"}}) {
    ProgramRun run = program({"MP4"});
    run.environment["LANG"] = lang;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, "orvane: " + report + nl);
    EXPECT_FALSE(folder_exists(download_folder()));
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(OrvaneTest, MemoryStaysNearTheListSizeWhateverItsLines) {
  // 48 MiB of one-character lines: 25 million entries. The run stops at
  // the first entry (an unknown format), after the whole list was read,
  // checked and counted, within an address space of twice the list and a
  // little more.
  std::string list;
  list.reserve(48 << 20);
  while (list.size() < (48u << 20))
    list += "a\n";
  write_list(list);
  list = std::string();
  const struct {
    size_t limit;
    int exit_status;
    std::string out;
    std::string err;
  } cases[] = {
      {(2 * 48 + 40) << 20, 0,
       kBanner + header("a", "WAV") + "想定外のフォーマットが指定されました" + nl,
       "orvane: the format name is MP3 or MP4, in capitals, not \"WAV\"" + nl},
      // Too little for the list: the failure is reported as one line.
      {40 << 20, 1, kBanner, "orvane: cannot go on: out of memory" + nl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit >> 20);
    ProgramRun run = program({"WAV"});
    run.address_space_limit = c.limit;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}
#endif
