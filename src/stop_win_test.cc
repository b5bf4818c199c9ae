// Tests of the console handler with a real engine stand-in, in this
// process: the handler is called directly, with events that a console
// under Wine cannot be made to send, at moments a test could not hit.
#include "stop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "child_process.h"
#include "command_line.h"
#include "file_system.h"
#include "handle_win.h"
#include "orvane_fixture.h"
#include "stop_win.h"
#include "wide_text_win.h"

namespace {

// The engine stand-in logs to the fixture's log, and works in the
// fixture's working folder, never in the one the suite started in.
class ConsoleHandlerTest : public OrvaneTest {
 protected:
  ConsoleHandlerTest() : start_folder_(current_directory()) {
    SetEnvironmentVariableW(L"ORVANE_TEST_ENGINE_LOG", widen(engine_log()).c_str());
    change_directory(work_.path());
  }
  ~ConsoleHandlerTest() override {
    change_directory(start_folder_);
    SetEnvironmentVariableW(L"ORVANE_TEST_ENGINE_LOG", nullptr);
  }

  std::vector<std::string> engine(const std::string& url) const {
    return {full_path(STAND_IN_DIR) + "\\yt-dlp.exe", url};
  }

 private:
  std::string start_folder_;
};

}  // namespace

// Each wait() below ends, at the latest, when the stand-in's minute of
// sleep is over.

TEST_F(ConsoleHandlerTest, AStopEndsTheEngineThatMissedItOrWentOnAfterIt) {
  const struct {
    std::string name;
    int stops_before_start;  // recorded before the engine could run
    int stops_while_running;
    size_t starts;  // records the engine logged
  } cases[] = {
      // It would never hear of the stop: it must not run at all.
      {"a stop before the engine runs", 1, 0, 0},
      // The engine heard of the first and went on.
      {"a second stop", 0, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(engine_log(), "", false);
    const StopHandling handling;
    for (int i = 0; i < c.stops_before_start; ++i)
      EXPECT_TRUE(handle_console_event(CTRL_C_EVENT));
    ChildProcess child(engine("https://v.example/sleep"));
    if (c.stops_while_running > 0) {
      ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the engine never slept";
      for (int i = 0; i < c.stops_while_running; ++i)
        EXPECT_TRUE(handle_console_event(CTRL_C_EVENT));
    }
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(child.wait(), ChildExit::kStopped);
    // At once: a lone engine, even with the console host that a program
    // without a console gives it, leaves nothing a clean-up is waited for.
    EXPECT_LT(GetTickCount64() - before, 10000u);
    EXPECT_EQ(engine_calls().size(), c.starts);
    EXPECT_TRUE(engine_log_lines("woke").empty());
  }
}

TEST_F(ConsoleHandlerTest, TheConsoleClosingWaitsForTheEngineToEnd) {
  // Windows ends this program once the handler returns, and the engine's
  // job with it: the engine, which ends a second after it started, must
  // have ended by then.
  const StopHandling handling;
  ChildProcess child(engine("https://v.example/nap"));
  ASSERT_NE(wait_for_engine_log("sleeping"), 0) << "the engine never started";
  EXPECT_TRUE(handle_console_event(CTRL_CLOSE_EVENT));
  EXPECT_FALSE(engine_log_lines("woke").empty()) << "the engine was still running";
  EXPECT_EQ(child.wait(), ChildExit::kStopped);
  EXPECT_EQ(stop_error().what(), std::string("interrupted: the console is closing"));
}

TEST_F(ConsoleHandlerTest, EventsTakeTheDefaultCourseOutsideTheWatchUnlessAStopCame) {
  // Outside the watch the program ends as it would without a handler; once
  // a stop is being reported, a later event must not end it silently.
  { const StopHandling handling_without_stops; }
  EXPECT_FALSE(handle_console_event(CTRL_C_EVENT));
  {
    const StopHandling handling;
    EXPECT_TRUE(handle_console_event(CTRL_C_EVENT));
  }
  EXPECT_TRUE(handle_console_event(CTRL_C_EVENT));
  EXPECT_TRUE(stop_requested());
}

TEST_F(ConsoleHandlerTest, OnlyAProcessOfTheJobIsEnded) {
  // An id from the job's list may have been given back, and taken by a
  // stranger, by the time it is opened.
  const OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  for (const bool in_job : {false, true}) {
    SCOPED_TRACE(in_job ? "a process of the job" : "a stranger");
    std::wstring command = widen(windows_command_line(engine("https://v.example/sleep")));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &startup, &started));
    const OwnedHandle process(started.hProcess);
    const OwnedHandle thread(started.hThread);
    if (in_job) {
      ASSERT_TRUE(AssignProcessToJobObject(job.get(), process.get()));
    }
    end_if_in(job.get(), started.dwProcessId, 7);
    // An ending takes effect at once: a stranger is given half a second.
    EXPECT_EQ(WaitForSingleObject(process.get(), in_job ? 3000 : 500) == WAIT_OBJECT_0, in_job);
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 3000);
  }
}
