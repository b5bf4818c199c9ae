// Tests of the engine step on Linux, where yt-dlp's own Python
// forms are served by one helper for the batch: the built program against a
// stand-in yt_dlp package, run both by the helper and as a process per
// entry, must give the same outcomes, and neither may run what the folders
// hold, hang on a stop, or claim a success the engine did not give.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine.h"
#include "engine_helper_code.h"
#include "engine_helper_posix.h"
#include "file_system.h"
#include "orvane_fixture.h"
#include "python_form.h"
#include "shift_jis.h"
#include "stop.h"

namespace {

// A stand-in for yt_dlp, shaped like the releases since 2025. main() logs
// "main PID CWD URL" (CWD and URL in hex) to ORVANE_TEST_ENGINE_LOG, then
// acts by the URL (the argument after "--"):
//   ok            writes NAME.media, NAME from "--name NAME" or "download"
//   fail          exits with status 1
//   raise         raises an exception, as an extractor bug does
//   echo          prints the URL as yt-dlp does, then succeeds
//   ffmpeg        runs "ffmpeg" as the engine's own look-up finds it
//   sleep-then-0  logs "sleeping PID", sleeps; a stop ends it with status 0
//   sleep-child   starts a child that sleeps a minute and logs "grandchild
//                 PID", then logs "sleeping PID" and sleeps
//   stubborn      logs "signalled PID" on SIGINT instead of stopping, logs
//                 "sleeping PID", sleeps; "stubborn-stop" first sends
//                 SIGINT and SIGCONT to its parent, orvane, as the entry
//                 starts
//   halt          logs "sleeping PID", then stops itself (SIGSTOP)
//   leave         starts a child that sleeps 300 s and logs "grandchild
//                 PID", then succeeds; "leave-session" starts it in a
//                 session of its own
//   own-group     runs a child under GNU timeout, which moves it to a
//                 process group of its own; the child logs "grandchild PID"
//                 and sleeps, and on SIGINT or SIGTERM logs "heard PID" and
//                 ends with 0; the engine logs "sleeping PID" and waits
//                 for it; "own-group-leave" leaves it running and succeeds
//   swap          renames ORVANE_TEST_SWAP_FROM to ORVANE_TEST_SWAP_TO
//   version       logs "version VERSION"
//   stray         writes a false answer on descriptor 3, then fails
//   die-after     the helper dies at once after its answer
// With ORVANE_TEST_STOP_AT_START set, the helper stops orvane (SIGSTOP)
// before it tells that it started an entry. With ORVANE_TEST_SLOW_IMPORT set, its import logs "importing PID" and
// sleeps, and drops a KeyboardInterrupt as Python's import machinery may.
// "--version" alone prints yt_dlp.version.__version__, which is VERSION;
// with ORVANE_TEST_SLOW_VERSION set, importing yt_dlp.version logs
// "versioning PID" and sleeps. The process logs "exit PID" from its exit
// handler. parse_options and
// YoutubeDL stand in for yt-dlp's library interface.
const char kStandIn[] = R"PY(
import atexit, os, signal, socket, subprocess, sys, time
from .globals import IN_CLI

VERSION = "one"

def log(line):
    with open(os.environ["ORVANE_TEST_ENGINE_LOG"], "a") as out:
        out.write(line + "\n")

atexit.register(lambda: log("exit %d" % os.getpid()))

if os.environ.get("ORVANE_TEST_STOP_AT_START"):
    # In the helper: orvane is stopped before it can read "started".
    send_as_usual = socket.socket.sendall
    def stop_then_send(channel, data):
        if data.startswith(b"started"):
            os.kill(os.getppid(), signal.SIGSTOP)
        send_as_usual(channel, data)
    socket.socket.sendall = stop_then_send

if os.environ.get("ORVANE_TEST_SLOW_IMPORT"):
    log("importing %d" % os.getpid())
    try:
        time.sleep(60)
    except KeyboardInterrupt:
        pass

def main(argv=None):
    IN_CLI.value = True
    argv = sys.argv[1:] if argv is None else argv
    if argv == ["--version"]:
        from yt_dlp.version import __version__
        print(__version__)
        sys.exit(0)
    url = argv[argv.index("--") + 1] if "--" in argv else argv[-1]
    log("main %d %s %s" % (os.getpid(), os.fsencode(os.getcwd()).hex(), os.fsencode(url).hex()))
    if url.startswith("ok"):
        name = argv[argv.index("--name") + 1] if "--name" in argv else "download"
        open(name + ".media", "w").close()
    elif url == "fail":
        sys.exit(1)
    elif url == "raise":
        raise RuntimeError("extractor bug")
    elif "echo" in url:
        print("[generic] Extracting URL: " + url, flush=True)
    elif url == "ffmpeg":
        log("path " + os.environ.get("PATH", "").encode().hex())
        try:
            subprocess.run(["ffmpeg", "-version"])
        except OSError:
            pass
    elif url == "sleep-then-0":
        try:
            log("sleeping %d" % os.getpid())
            time.sleep(60)
        except KeyboardInterrupt:
            return 0  # as yt-dlp ends a live stream
    elif url == "sleep-child":
        child = subprocess.Popen(["/bin/sleep", "60"])
        log("grandchild %d" % child.pid)
        log("sleeping %d" % os.getpid())
        time.sleep(60)
    elif url.startswith("stubborn"):
        signal.signal(signal.SIGINT, lambda *_: log("signalled %d" % os.getpid()))
        if url == "stubborn-stop":
            os.kill(os.getppid(), signal.SIGINT)
            os.kill(os.getppid(), signal.SIGCONT)
        log("sleeping %d" % os.getpid())
        # In slices: a signal that lands just before a sleep begins is
        # handled only once that sleep ends.
        for _ in range(600):
            time.sleep(0.1)
    elif url == "halt":
        log("sleeping %d" % os.getpid())
        os.kill(os.getpid(), signal.SIGSTOP)
    elif url.startswith("leave"):
        child = subprocess.Popen(["/bin/sleep", "300"],
                                 start_new_session=url == "leave-session")
        log("grandchild %d" % child.pid)
    elif url.startswith("own-group"):
        child = subprocess.Popen(["/usr/bin/timeout", "300", sys.executable, "-c", HEARING])
        if url == "own-group":
            log("sleeping %d" % os.getpid())
            sys.exit(child.wait())
        # Gone once the child has logged, so that the child's end is orvane's doing.
        for _ in range(100):
            with open(os.environ["ORVANE_TEST_ENGINE_LOG"]) as logged:
                if "grandchild" in logged.read():
                    break
            time.sleep(0.1)
    elif url == "swap":
        os.rename(os.environ["ORVANE_TEST_SWAP_FROM"], os.environ["ORVANE_TEST_SWAP_TO"])
    elif url == "version":
        log("version " + VERSION)
    elif url == "stray":
        try:
            os.write(3, b"done 0\n")
        except OSError:
            pass
        sys.exit(1)
    elif url == "die-after":
        send = socket.socket.sendall
        def send_then_die(channel, data):
            send(channel, data)
            if data.startswith(b"done"):
                os.kill(os.getpid(), signal.SIGKILL)
        socket.socket.sendall = send_then_die
    sys.exit(0)

HEARING = """
import os, signal, sys, time
def heard(*_):
    with open(os.environ["ORVANE_TEST_ENGINE_LOG"], "a") as out:
        out.write("heard %d\\n" % os.getpid())
    sys.exit(0)
signal.signal(signal.SIGINT, heard)
signal.signal(signal.SIGTERM, heard)
with open(os.environ["ORVANE_TEST_ENGINE_LOG"], "a") as out:
    out.write("grandchild %d\\n" % os.getpid())
time.sleep(300)
"""

# yt-dlp's library interface: what main does, for those who call it so.
def parse_options(argv=None):
    return None, None, [argv[-1]], {"argv": list(argv)}

class YoutubeDL:
    def __init__(self, params):
        self.argv = params["argv"]
    def __enter__(self):
        return self
    def __exit__(self, *exc):
        return False
    def download(self, urls):
        try:
            return main(self.argv) or 0
        except SystemExit as exit_request:
            return exit_request.code if isinstance(exit_request.code, int) else 1
)PY";

const char kVersion[] =
    "import os, time\n"
    "from . import VERSION as __version__, log\n"
    "if os.environ.get('ORVANE_TEST_SLOW_VERSION'):\n"
    "    log('versioning %d' % os.getpid())\n"
    "    time.sleep(60)\n";

const char kGlobals[] =
    "class Indirect:\n"
    "    def __init__(self, value):\n"
    "        self.value = value\n"
    "IN_CLI = Indirect(False)\n";

// yt-dlp's launcher as pip writes it: served by a helper. One statement
// more, and it runs as a process of its own.
const char kLauncher[] =
    "#!/usr/bin/python3\n"
    "import sys\n"
    "from yt_dlp import main\n"
    "if __name__ == '__main__':\n"
    "    sys.exit(main())\n";
const char kOwnLauncher[] =
    "#!/usr/bin/python3\n"
    "import os\n"
    "import sys\n"
    "from yt_dlp import main\n"
    "if __name__ == '__main__':\n"
    "    sys.exit(main())\n";

// The __main__.py of yt-dlp's zip release, its comments left out.
const char kZipMain[] =
    "import sys\n"
    "if __package__ is None and not getattr(sys, 'frozen', False):\n"
    "    import os.path\n"
    "    path = os.path.realpath(os.path.abspath(__file__))\n"
    "    sys.path.insert(0, os.path.dirname(os.path.dirname(path)))\n"
    "import yt_dlp\n"
    "if __name__ == '__main__':\n"
    "    yt_dlp.main()\n";

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

enum class Form { kHelper, kProcess };

class EngineStepTest : public OrvaneTest {
 protected:
  EngineStepTest() {
    create_directory(engine_ / "yt_dlp");
    write_file(engine_ / "yt_dlp/__init__.py", kStandIn, false);
    write_file(engine_ / "yt_dlp/globals.py", kGlobals, false);
    write_file(engine_ / "yt_dlp/version.py", kVersion, false);
  }

  void use_launcher(Form form) {
    make_executable(engine_ / "yt-dlp", form == Form::kHelper ? kLauncher : kOwnLauncher);
  }

  /// A zip release at `path`, its stand-in at `version`, with `main_py`.
  void make_zip(const std::string& path, const std::string& version,
                const std::string& main_py = kZipMain) {
    ProgramRun build;
    build.argv = {"/usr/bin/python3", "-c",
                  "import os, sys, zipfile\n"
                  "path, package, version, main = sys.argv[1:]\n"
                  "with open(path, 'wb') as out:\n"
                  "    out.write(b'#!/usr/bin/env python3\\n')\n"
                  "    with zipfile.ZipFile(out, 'w') as z:\n"
                  "        z.writestr('__main__.py', main)\n"
                  "        code = open(os.path.join(package, '__init__.py')).read()\n"
                  "        z.writestr('yt_dlp/__init__.py',\n"
                  "                   code.replace('VERSION = \"one\"', 'VERSION = %r' % version))\n"
                  "        z.write(os.path.join(package, 'globals.py'), 'yt_dlp/globals.py')\n"
                  "        z.write(os.path.join(package, 'version.py'), 'yt_dlp/version.py')\n"
                  "os.chmod(path, 0o755)\n",
                  path, engine_ / "yt_dlp", version, main_py};
    build.working_folder = logs_.path();
    ASSERT_EQ(run_program(build).exit_status, 0);
  }

  ProgramRun program(const std::vector<std::string>& args) const {
    ProgramRun run = OrvaneTest::program(args);
    // python3 for the zip's "#!/usr/bin/env python3"; the opener stand-in.
    run.environment["PATH"] = engine_.path() + ":" + STAND_IN_DIR + ":/usr/bin:/bin";
    return run;
  }

  /// Whether process `pid` has ended (a zombie has).
  static bool has_ended(int pid) {
    const std::string stat = read_or_empty("/proc/" + std::to_string(pid) + "/stat");
    const size_t name_end = stat.rfind(')');
    return stat.empty() || (name_end != std::string::npos && stat.substr(name_end + 2, 1) == "Z");
  }

  /// The pids that ran main, one per entry the engine got.
  std::vector<std::string> engine_pids() const {
    std::vector<std::string> pids;
    for (const std::string& line : engine_log_lines("main"))
      pids.push_back(line.substr(0, line.find(' ')));
    return pids;
  }

  TempFolder engine_;
};

const struct {
  const char* name;
  Form form;
} kForms[] = {{"helper", Form::kHelper}, {"process", Form::kProcess}};

}  // namespace

TEST_F(EngineStepTest, BothFormsGiveTheSameOutcomesAndRunNothingFromTheFolders) {
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    // Modules planted in the start folder and in the download folder, that
    // mark their import.
    const std::string mark = logs_ / "imported";
    create_directory(download_folder());
    for (const std::string& folder : {work_.path(), download_folder()}) {
      create_directory(folder + "/collections");
      for (const char* name : {"selectors.py", "types.py", "socket.py", "collections/__init__.py"})
        write_file(folder + "/" + name, "open('" + mark + "', 'a').write('" + name + "\\n')\n",
                   false);
    }
    write_entries({"ok", "fail", "raise", "ok"});
    const ProgramResult result = run_program(program({"MP4"}));

    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + header("ok", "MP4") + kDone + header("fail", "MP4") +
                              kFailed + header("raise", "MP4") + kFailed + header("ok", "MP4") +
                              kDone + kFinished);
    // The engine's exception, as Python prints it for a process.
    EXPECT_NE(result.err.find("Traceback (most recent call last):"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("RuntimeError: extractor bug"), std::string::npos);
    EXPECT_FALSE(file_exists(mark)) << read_or_empty(mark);
    EXPECT_FALSE(file_exists(work_ / "__pycache__"));
    EXPECT_FALSE(file_exists(download_folder() + "/__pycache__"));
    const std::vector<std::string> pids = engine_pids();
    ASSERT_EQ(pids.size(), 4u);
    for (const std::string& line : engine_log_lines("main"))
      EXPECT_NE(line.find(" " + hex(download_folder()) + " "), std::string::npos);
    if (f.form == Form::kHelper) {
      EXPECT_EQ(pids, std::vector<std::string>(4, pids[0]));
      // It left on its own, so its exit handlers ran.
      EXPECT_EQ(engine_log_lines("exit"), std::vector<std::string>{pids[0]});
    } else {
      EXPECT_NE(pids[0], pids[1]);
    }
    write_file(engine_log(), "", false);
    unlink(mark.c_str());
  }
}

TEST_F(EngineStepTest, EveryStopEndsTheBatchAlikeInBothFormsWithinSeconds) {
  const struct {
    std::string entry;
    int signal;
    bool whole_group;  // as Ctrl+C in a terminal sends it
    bool twice;        // a second stop after the engine heard the first
    bool slow_import;  // the stop comes while the engine is imported
  } cases[] = {
      {"sleep-then-0", SIGINT, true, false, false},
      {"sleep-child", SIGTERM, false, false, false},
      {"sleep-child", SIGHUP, false, false, false},
      // An engine that is stopped must still be reached.
      {"halt", SIGTERM, false, false, false},
      {"stubborn", SIGINT, true, true, false},
      // Heard by nothing: the engine is killed once its grace is over.
      {"stubborn", SIGINT, false, false, false},
      // The import drops it; the helper, not yet serving, is ended at once.
      {"ok", SIGINT, false, false, true},
  };
  for (const auto& f : kForms) {
    use_launcher(f.form);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.name) + " " + c.entry + " " + strsignal(c.signal) +
                   (c.twice ? " twice" : "") + (c.slow_import ? " while importing" : ""));
      write_file(engine_log(), "", false);
      write_entries({c.entry, "ok"});
      ProgramRun run = program({"MP4"});
      if (c.slow_import)
        run.environment["ORVANE_TEST_SLOW_IMPORT"] = "1";
      RunningProgram running(run);
      const int engine = wait_for_engine_log(c.slow_import ? "importing" : "sleeping");
      ASSERT_NE(engine, 0) << "the engine never started";
      const int grandchild = c.entry == "sleep-child" ? wait_for_engine_log("grandchild") : 0;
      if (c.twice) {
        kill(running.pid(), c.signal);
        ASSERT_NE(wait_for_engine_log("signalled"), 0) << "the first stop never reached the engine";
      }
      kill(c.whole_group ? -running.pid() : running.pid(), c.signal);
      const ProgramResult result = running.wait(15);

      EXPECT_EQ(result.signal, c.signal) << result.err;
      EXPECT_EQ(result.out, kBanner + header(c.entry, "MP4"));
      const char* report = c.signal == SIGINT    ? "orvane: interrupted (SIGINT)\n"
                           : c.signal == SIGTERM ? "orvane: interrupted: asked to terminate (SIGTERM)\n"
                                                 : "orvane: interrupted: the terminal went away (SIGHUP)\n";
      EXPECT_NE(result.err.find(report), std::string::npos) << result.err;
      EXPECT_TRUE(opened_folders().empty());
      EXPECT_TRUE(has_ended(engine)) << "the engine still runs";
      EXPECT_TRUE(grandchild == 0 || has_ended(grandchild)) << "what the engine started still runs";
      EXPECT_TRUE(result.left_running.empty());
      EXPECT_LE(engine_pids().size(), 1u);
    }
  }
}

TEST_F(EngineStepTest, NothingTheEngineStartedOutlivesOrvaneKilled) {
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_file(engine_log(), "", false);
    write_entries({"sleep-child"});
    RunningProgram running(program({"MP4"}));
    const int engine = wait_for_engine_log("sleeping");
    const int grandchild = wait_for_engine_log("grandchild");
    ASSERT_NE(engine, 0);
    ASSERT_NE(grandchild, 0);
    kill(running.pid(), SIGKILL);
    EXPECT_TRUE(wait_until([&] { return has_ended(engine) && has_ended(grandchild); }, 3))
        << "the engine's tree outlives orvane";
    EXPECT_EQ(running.wait(15).signal, SIGKILL);
  }
}

TEST_F(EngineStepTest, NothingAnEngineLeftInItsGroupOutlivesTheRunHoweverItEnds) {
  for (const auto& f : kForms) {
    use_launcher(f.form);
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (killed ? " killed" : " at its end"));
      write_file(engine_log(), "", false);
      write_entries({"leave", killed ? "sleep-then-0" : "ok"});
      RunningProgram running(program({"MP4"}));
      const int left = wait_for_engine_log("grandchild");
      ASSERT_NE(left, 0);
      if (!killed) {
        const ProgramResult result = running.wait(15, 0);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        const std::vector<int>& still = result.left_running;
        EXPECT_EQ(std::find(still.begin(), still.end(), left), still.end())
            << "what the engine left outlives orvane";
        continue;
      }
      ASSERT_NE(wait_for_engine_log("sleeping"), 0);
      // An engine process's end ends its group before the next entry; the
      // helper's group lives with the helper.
      if (f.form == Form::kProcess) {
        EXPECT_TRUE(read_or_empty("/proc/" + std::to_string(left) + "/stat").empty())
            << "the first entry's leftover runs, or lingers as a zombie, beside the second";
      }
      kill(running.pid(), SIGKILL);
      EXPECT_TRUE(wait_until([&] { return has_ended(left); }, 3))
          << "the first entry's leftover outlives orvane killed";
      EXPECT_EQ(running.wait(15).signal, SIGKILL);
    }
  }
}

TEST_F(EngineStepTest, AnEngineKilledMidEntryFailsItAndTakesWhatItStartedWithIt) {
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_file(engine_log(), "", false);
    write_entries({"sleep-child", "sleep-then-0"});
    RunningProgram running(program({"MP4"}));
    const int engine = wait_for_engine_log("sleeping");
    const int grandchild = wait_for_engine_log("grandchild");
    ASSERT_NE(engine, 0);
    ASSERT_NE(grandchild, 0);
    kill(engine, SIGKILL);  // as the OOM killer would
    ASSERT_TRUE(wait_until([&] { return engine_log_lines("sleeping").size() == 2; }))
        << "the batch did not go on";
    EXPECT_TRUE(read_or_empty("/proc/" + std::to_string(grandchild) + "/stat").empty())
        << "what the killed engine started runs beside the next entry";
    kill(running.pid(), SIGINT);
    const ProgramResult result = running.wait(15);
    EXPECT_EQ(result.signal, SIGINT) << result.err;
    EXPECT_EQ(result.out, kBanner + header("sleep-child", "MP4") + kFailed +
                              header("sleep-then-0", "MP4"));
  }
}

// The child of orvane's that `ps` names engine-guard, or 0.
int guard_of(int orvane) {
  const std::string pid = std::to_string(orvane);
  std::istringstream children(read_or_empty("/proc/" + pid + "/task/" + pid + "/children"));
  for (std::string child; children >> child;) {
    if (read_or_empty("/proc/" + child + "/comm") == "engine-guard\n")
      return std::stoi(child);
  }
  return 0;
}

TEST_F(EngineStepTest, WhatTheEngineRunsInAGroupOfItsOwnEndsWithTheRunHoweverItEnds) {
  // GNU timeout moves what it runs to a process group of its own.
  enum Ending { kNormal, kCtrlC, kTerm, kHup, kKill, kGuardKilled, kGuardThenOrvaneKilled };
  const struct {
    const char* name;
    Ending ending;
  } cases[] = {
      {"normal end", kNormal},    {"Ctrl+C", kCtrlC},
      {"SIGTERM", kTerm},         {"SIGHUP", kHup},
      {"kill -9", kKill},         {"guard killed mid-entry", kGuardKilled},
      {"guard killed, then orvane", kGuardThenOrvaneKilled},
  };
  for (const auto& f : kForms) {
    use_launcher(f.form);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      write_file(engine_log(), "", false);
      write_entries({c.ending == kNormal ? "own-group-leave" : "own-group", "ok"});
      RunningProgram running(program({"MP4"}));
      const int grandchild = wait_for_engine_log("grandchild");
      ASSERT_NE(grandchild, 0);
      const std::string stat = read_or_empty("/proc/" + std::to_string(grandchild) + "/stat");
      const int timeout = std::atoi(stat.c_str() + stat.rfind(')') + 4);  // its parent
      const int engine = std::stoi(engine_log_lines("main").at(0));
      const auto all_ended = [&] {
        return has_ended(grandchild) && has_ended(timeout) && has_ended(engine);
      };
      ProgramResult result;
      switch (c.ending) {
        case kNormal:
          result = running.wait(15, 0);
          EXPECT_EQ(result.exit_status, 0) << result.err;
          break;
        case kCtrlC:
        case kTerm:
        case kHup: {
          // Ctrl+C reaches orvane's group alone, SIGTERM and SIGHUP orvane.
          const int signal_number = c.ending == kCtrlC ? SIGINT : c.ending == kTerm ? SIGTERM : SIGHUP;
          kill(c.ending == kCtrlC ? -running.pid() : running.pid(), signal_number);
          result = running.wait(15, 0);
          EXPECT_EQ(result.signal, signal_number) << result.err;
          if (c.ending == kCtrlC) {
            // GNU timeout passes what it hears on to its child as well, so
            // the child may hear it twice before it is gone.
            const std::vector<std::string> heard = engine_log_lines("heard");
            EXPECT_FALSE(heard.empty()) << "the stop never reached the child";
            for (const std::string& pid : heard)
              EXPECT_EQ(pid, std::to_string(grandchild));
          }
          break;
        }
        case kKill:
        case kGuardKilled:
        case kGuardThenOrvaneKilled: {
          if (c.ending != kKill) {
            const int guard = guard_of(running.pid());
            ASSERT_NE(guard, 0);
            kill(guard, SIGKILL);
            // One look at a time: the killed guard is listed until reaped.
            ASSERT_TRUE(wait_until([&] {
              const int now = guard_of(running.pid());
              return now > 0 && now != guard;
            })) << "no guard took over";
          }
          kill(c.ending == kGuardKilled ? grandchild : running.pid(), c.ending == kGuardKilled ? SIGTERM : SIGKILL);
          // What orvane leaves comes to this test, which would end it.
          if (c.ending != kGuardKilled) {
            EXPECT_TRUE(wait_until(all_ended, 5)) << "what timeout runs outlives orvane killed";
          }
          result = running.wait(15, 0);
          if (c.ending == kGuardKilled) {
            EXPECT_EQ(result.exit_status, 0) << result.err;
            EXPECT_EQ(result.out, kBanner + header("own-group", "MP4") + kDone + header("ok", "MP4") +
                                      kDone + kFinished);
          } else {
            EXPECT_EQ(result.signal, SIGKILL);
          }
          break;
        }
      }
      // What orvane left is ended by this test once seen (the opener is).
      for (const int pid : {grandchild, timeout, engine}) {
        EXPECT_EQ(std::count(result.left_running.begin(), result.left_running.end(), pid), 0);
      }
      EXPECT_TRUE(all_ended());
    }
  }
}

TEST_F(EngineStepTest, AnEngineThatSuspendsItselfIsContinuedAndTheBatchGoesOn) {
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_entries({"halt", "ok"});
    const ProgramResult result = RunningProgram(program({"MP4"})).wait(30);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + header("halt", "MP4") + kDone + header("ok", "MP4") + kDone +
                              kFinished);
  }
}

TEST_F(EngineStepTest, AHelperNotReadyWithinItsDeadlineIsGivenUp) {
  use_launcher(Form::kHelper);
  setenv("ORVANE_TEST_ENGINE_LOG", engine_log().c_str(), 1);
  setenv("ORVANE_TEST_SLOW_IMPORT", "1", 1);  // the import takes a minute
  const std::optional<PythonForm> engine = python_form_at(engine_ / "yt-dlp");
  ASSERT_TRUE(engine);
  const StopHandling stop_handling;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(EngineHelper::start(*engine, 500), RunError);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  unsetenv("ORVANE_TEST_SLOW_IMPORT");
}

TEST_F(EngineStepTest, AProcessInASessionOfItsOwnIsLeftToItself) {
  // The one thing a process group cannot hold: orvane neither waits for
  // it nor ends it, in either form.
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_file(engine_log(), "", false);
    write_entries({"leave-session"});
    // It is ended here at once, once seen.
    const ProgramResult result = RunningProgram(program({"MP4"})).wait(15, 0);
    const int left = std::stoi(engine_log_lines("grandchild").at(0));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::vector<int>& still = result.left_running;
    EXPECT_NE(std::find(still.begin(), still.end(), left), still.end());
  }
}

TEST_F(EngineStepTest, AStopAsTheEntryStartsReachesTheEngineAsAStop) {
  // The stop lands before orvane has read that the helper started the
  // entry: the engine must still hear it and get its grace.
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_file(engine_log(), "", false);
    write_entries({"stubborn-stop", "ok"});
    ProgramRun run = program({"MP4"});
    run.environment["ORVANE_TEST_STOP_AT_START"] = "1";
    {
      const ProgramResult result = run_program(run);
      EXPECT_EQ(result.signal, SIGINT) << result.err;
      EXPECT_EQ(engine_log_lines("signalled").size(), 1u)
          << "the engine never heard the stop\n" << read_or_empty(engine_log()) << result.err;
      EXPECT_TRUE(result.left_running.empty());
    }
  }
}

TEST_F(EngineStepTest, AVersionSlowToTellIsGivenUpWithinItsDeadline) {
  // Asked after a batch that failed, of the helper that served it or of a
  // process; the deadline here is shorter than the program's.
  setenv("ORVANE_TEST_ENGINE_LOG", engine_log().c_str(), 1);
  setenv("ORVANE_TEST_SLOW_VERSION", "1", 1);  // the answer takes a minute
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_file(engine_log(), "", false);
    const StopHandling stop_handling;
    Engine engine(engine_ / "yt-dlp");
    EXPECT_EQ(engine.download(download_arguments("best", "fail"), work_.path()),
              ChildExit::kFailure);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.version(500), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(engine_log_lines("versioning").empty()) << read_or_empty(engine_log());
  }
  unsetenv("ORVANE_TEST_SLOW_VERSION");
}

TEST_F(EngineStepTest, PsShowsWhatEachProcessIs) {
  use_launcher(Form::kHelper);
  write_entries({"sleep-then-0"});
  RunningProgram running(program({"MP4"}));
  const int helper = wait_for_engine_log("sleeping");
  ASSERT_NE(helper, 0);
  EXPECT_LE(read_or_empty("/proc/" + std::to_string(helper) + "/cmdline").size(), 1024u);
  std::vector<std::string> names;
  const std::string pid = std::to_string(running.pid());
  std::istringstream children(read_or_empty("/proc/" + pid + "/task/" + pid + "/children"));
  for (std::string child; children >> child;)
    names.push_back(read_or_empty("/proc/" + child + "/comm"));
  EXPECT_NE(std::find(names.begin(), names.end(), "engine-guard\n"), names.end());
  kill(running.pid(), SIGINT);
  EXPECT_EQ(running.wait(15).signal, SIGINT);
}

TEST_F(EngineStepTest, AnEngineReplacedDuringTheBatchIsTheOneThatRunsNext) {
  // The new zip release is renamed over the old engine, as yt-dlp -U does
  // it: over a zip release, and over a launcher whose own yt_dlp beside it
  // is the old one.
  for (const bool over_launcher : {false, true}) {
    SCOPED_TRACE(over_launcher ? "over a launcher" : "over a zip release");
    if (over_launcher)
      use_launcher(Form::kHelper);
    else
      make_zip(engine_ / "yt-dlp", "one");
    make_zip(logs_ / "next", "two");
    write_entries({"swap", "version"});
    ProgramRun run = program({"MP4"});
    run.environment["ORVANE_TEST_SWAP_FROM"] = logs_ / "next";
    run.environment["ORVANE_TEST_SWAP_TO"] = engine_ / "yt-dlp";
    const ProgramResult result = run_program(run);

    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + header("swap", "MP4") + kDone + header("version", "MP4") +
                              kDone + kFinished);
    EXPECT_EQ(engine_log_lines("version"), std::vector<std::string>{"two"});
    write_file(engine_log(), "", false);
  }
}

TEST_F(EngineStepTest, OnlyYtDlpsOwnZipMainIsServedByAHelper) {
  // A __main__.py that adds options of its own: those must apply.
  make_zip(engine_ / "yt-dlp", "one",
           "import sys, yt_dlp\nsys.argv += ['--name', 'custom']\nyt_dlp.main()\n");
  write_entries({"ok", "ok"});
  const ProgramResult result = run_program(program({"MP4"}));

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(list_folder(download_folder()), std::vector<std::string>{"custom.media"});
  const std::vector<std::string> pids = engine_pids();
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_NE(pids[0], pids[1]);  // a process per entry
}

TEST_F(EngineStepTest, AHelperKilledWhileIdleCostsNoEntry) {
  use_launcher(Form::kHelper);
  // The second entry's header is longer than a pipe holds: orvane waits to
  // write it, with the helper idle, until this test reads on.
  const std::string long_entry = "ok-" + std::string(100 * 1024, 'x');
  write_entries({"ok", long_entry});
  ProgramRun run = program({"MP4"});
  run.output = ProgramRun::Output::kPipe;
  RunningProgram running(run);
  std::string out;
  ASSERT_TRUE(wait_until([&] {
    pollfd ready = {running.output_pipe(), POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0)
      return false;
    char buffer[4096];
    const ssize_t got = read(running.output_pipe(), buffer, sizeof buffer);
    if (got > 0)
      out.append(buffer, static_cast<size_t>(got));
    return out.find(kDone) != std::string::npos || got <= 0;
  }));
  const std::vector<std::string> pids = engine_pids();
  ASSERT_EQ(pids.size(), 1u);
  kill(std::stoi(pids[0]), SIGKILL);
  ASSERT_TRUE(wait_until([&] { return has_ended(std::stoi(pids[0])); }));
  ProgramResult result = running.wait();
  result.out = out + result.out;

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(result.out == kBanner + header("ok", "MP4") + kDone + header(long_entry, "MP4") +
                                kDone + kFinished);
  // A fresh helper ran the second entry.
  ASSERT_EQ(engine_pids().size(), 2u);
  EXPECT_NE(engine_pids()[1], pids[0]);
}

TEST_F(EngineStepTest, AnAnswerIsReadBeforeTheHelpersDeathIsJudged) {
  use_launcher(Form::kHelper);
  write_entries({"die-after", "ok", "fail"});
  const ProgramResult result = run_program(program({"MP4"}));

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("die-after", "MP4") + kDone + header("ok", "MP4") +
                            kDone + header("fail", "MP4") + kFailed + kFinished);
  EXPECT_EQ(engine_pids().size(), 3u);  // none ran twice
}

TEST_F(EngineStepTest, StrayBytesOnTheChannelNeverClaimASuccess) {
  use_launcher(Form::kHelper);
  write_entries({"stray", "fail", "ok"});
  const ProgramResult result = run_program(program({"MP4"}));

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("stray", "MP4") + kFailed + header("fail", "MP4") +
                            kFailed + header("ok", "MP4") + kDone + kFinished);
}

TEST_F(EngineStepTest, AnEntryWithControlCharactersNeverReachesTheTerminalThroughTheEngine) {
  use_launcher(Form::kHelper);
  const std::string forged = "echo\x1b]0;pwned\x07\x1b[2K";
  const std::string plain = "echo\tタブ 日本語";
  std::string list;
  ASSERT_EQ(encode_shift_jis(forged + "\necho\x7f\n" + plain + "\n", &list), std::string::npos);
  write_list(list);
  ProgramRun run = program({"MP4"});
  run.output = ProgramRun::Output::kTerminal;
  const ProgramResult result = run_program(run);

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out.find("\x1b"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("[generic] Extracting URL: " + plain), std::string::npos);
  const std::string refused = ": the entry holds control characters, so it is not downloaded; ";
  EXPECT_EQ(result.err.rfind("orvane: line 1" + refused + "fix line 1 of youtube_url.txt" + nl +
                                 "orvane: line 2" + refused + "fix line 2 of youtube_url.txt" + nl,
                             0),
            0u)
      << result.err;
  const std::vector<std::string> calls = engine_log_lines("main");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(unhex(calls[0].substr(calls[0].rfind(' ') + 1)), plain);
}

TEST_F(EngineStepTest, TheEnginesPathHoldsOnlyFullyQualifiedFolders) {
  create_directory(download_folder());
  const std::string mark = logs_ / "planted ffmpeg ran";
  make_executable(download_folder() + "/ffmpeg", "#!/bin/sh\ntouch '" + mark + "'\n");
  // A module Python imports at its start, wherever its path lets it.
  const std::string module_mark = logs_ / "planted module ran";
  write_file(download_folder() + "/sitecustomize.py", "open('" + module_mark + "', 'w')\n", false);
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_entries({"ffmpeg"});
    ProgramRun run = program({"MP4"});
    const std::string kept = engine_.path() + ":" + STAND_IN_DIR + ":/usr/bin:/bin";
    run.environment["PATH"] = ":" + engine_.path() + ":.:" + STAND_IN_DIR + "::/usr/bin:bin:/bin:";
    // As `export PYTHONPATH=$PYTHONPATH:/x` leaves it when it was not set.
    run.environment["PYTHONPATH"] = ":/x";
    const ProgramResult result = run_program(run);

    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_FALSE(file_exists(mark));
    EXPECT_FALSE(file_exists(module_mark));
    EXPECT_EQ(engine_log_lines("path"), std::vector<std::string>{hex(kept)});
    write_file(engine_log(), "", false);
  }
}

TEST_F(EngineStepTest, TheVersionIsTheEnginesOwnAndNothingPlantedAnswersIt) {
  // A pip-style launcher that finds its Python on PATH, a PATH with an empty
  // entry, and a python3 planted in the download folder.
  const std::string mark = logs_ / "planted python3 ran";
  create_directory(download_folder());
  make_executable(download_folder() + "/python3", "#!/bin/sh\ntouch '" + mark + "'\necho 9999.99.99\n");
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    const std::string launcher = f.form == Form::kHelper ? kLauncher : kOwnLauncher;
    make_executable(engine_ / "yt-dlp",
                    "#!/usr/bin/env python3" + launcher.substr(launcher.find('\n')));
    write_entries({"fail", "fail"});
    ProgramRun run = program({"MP4"});
    run.environment["PATH"] = ":" + engine_.path() + ":" + STAND_IN_DIR + ":/usr/bin:/bin";
    const ProgramResult result = run_program(run);

    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_FALSE(file_exists(mark));
    EXPECT_NE(result.err.find("/yt-dlp is version one\n"), std::string::npos) << result.err;
    // The helper tells it without a process of the engine's.
    const size_t processes = f.form == Form::kHelper ? 1 : 3;
    EXPECT_EQ(engine_log_lines("exit").size(), processes);
    write_file(engine_log(), "", false);
  }
}

TEST_F(EngineStepTest, AStopWhileTheVersionIsAskedEndsTheRunAtOnce) {
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    use_launcher(f.form);
    write_entries({"fail", "fail"});
    ProgramRun run = program({"MP4"});
    run.environment["ORVANE_TEST_SLOW_VERSION"] = "1";
    RunningProgram running(run);
    ASSERT_NE(wait_for_engine_log("versioning"), 0);
    const auto stopped = std::chrono::steady_clock::now();
    kill(running.pid(), SIGTERM);
    const ProgramResult result = running.wait(10);
    const auto took = std::chrono::steady_clock::now() - stopped;

    EXPECT_EQ(result.signal, SIGTERM) << result.err;  // it dies by the stop, as the shell shows 143
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(result.out, kBanner + header("fail", "MP4") + kFailed + header("fail", "MP4") +
                              kFailed);
    EXPECT_EQ(result.err.find("downloads failed"), std::string::npos) << result.err;
    EXPECT_TRUE(result.left_running.empty());
    write_file(engine_log(), "", false);
  }
}

TEST_F(EngineStepTest, AHelperThatCannotStartIsReportedOnceAndEachEntryRunsAsAProcess) {
  // A Python that runs scripts but no -c code, found on PATH by the launcher.
  make_executable(engine_ / "python3",
                  "#!/bin/sh\ncase \"$1\" in -c) exit 3;; esac\nexec /usr/bin/python3 \"$@\"\n");
  make_executable(engine_ / "yt-dlp", std::string("#!/usr/bin/env python3\n") +
                                          (kLauncher + std::string(kLauncher).find('\n') + 1));
  write_entries({"ok", "fail", "ok"});
  const ProgramResult result = run_program(program({"MP4"}));

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, kBanner + header("ok", "MP4") + kDone + header("fail", "MP4") + kFailed +
                            header("ok", "MP4") + kDone + kFinished);
  EXPECT_EQ(result.err.rfind("orvane: cannot start the engine helper: it ended before it was "
                             "ready; each entry runs as a yt-dlp process of its own" + nl +
                                 "orvane: 1 of 3",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(engine_log_lines("exit").size(), 3u);
}

TEST(EngineHelperCode, IsTheHelpersSourceByteForByte) {
  EXPECT_TRUE(std::string(kEngineHelperCode) == read_file(ENGINE_HELPER_SOURCE));
}
