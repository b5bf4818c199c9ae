#include "stop.h"

#include <atomic>
#include <mutex>

#include "messages.h"
#include "stop_win.h"

namespace {

// How long, at most, the console closing waits for the engine to end:
// Windows ends this program about five seconds after the event.
constexpr DWORD kCloseWaitMs = 4500;

// Windows runs the handler on a thread of its own, and sends each event to
// every process on the console, the engine included. What the handler
// shares with the engine's code is guarded by g_mutex.
std::mutex g_mutex;
bool g_watching = false;
std::atomic<int> g_stops{0};
DWORD g_first_event = 0;
HANDLE g_job = nullptr;
HANDLE g_process = nullptr;
bool g_engine_runs = false;  // let run, so that the event reached it too

// Set while a stop is recorded, so that a wait for the engine can wait for
// it too.
HANDLE stop_recorded() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

bool closing(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Ends the watched engine and all it started, if any. With g_mutex held.
void end_engine() {
  if (g_job != nullptr)
    TerminateJobObject(g_job, STATUS_CONTROL_C_EXIT);
}

}  // namespace

BOOL WINAPI handle_console_event(DWORD event) {
  HANDLE engine = nullptr;  // to wait for, when the console closes
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Once a stop has been recorded the run is ending in order: a later
    // event must not end it before it has said so.
    if (!g_watching && g_stops == 0)
      return FALSE;
    if (g_stops++ == 0) {
      g_first_event = event;
      SetEvent(stop_recorded());
      if (!g_engine_runs)
        end_engine();
    } else if (!closing(event)) {
      end_engine();
    }
    if (closing(event) && g_process != nullptr)
      DuplicateHandle(GetCurrentProcess(), g_process, GetCurrentProcess(), &engine, SYNCHRONIZE,
                      FALSE, 0);
  }
  if (engine != nullptr) {
    // The system ends this program once the handler returns, and the job
    // with it: the engine, told by the same event, gets its time first.
    WaitForSingleObject(engine, kCloseWaitMs);
    CloseHandle(engine);
  }
  return TRUE;
}

void install_console_handler() {
  stop_recorded();  // made before the handler can need it
  // A parent that started this program in a new process group (or with
  // "start /b") left Ctrl+C ignored, and the engine would inherit that:
  // Ctrl+C is heard again, by this program and by what it starts.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(handle_console_event, TRUE);
}

void watch_engine(HANDLE job, HANDLE process) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_job = job;
  g_process = process;
  g_engine_runs = false;
}

bool let_engine_run(HANDLE thread) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_stops != 0) {
    end_engine();
    return true;
  }
  if (ResumeThread(thread) == static_cast<DWORD>(-1))
    return false;
  g_engine_runs = true;
  return true;
}

bool wait_for_stop(DWORD milliseconds) {
  WaitForSingleObject(stop_recorded(), milliseconds);
  return stop_requested();
}

bool wait_for_end_or_stop(HANDLE process, DWORD milliseconds) {
  const HANDLE either[] = {process, stop_recorded()};
  WaitForMultipleObjects(2, either, FALSE, milliseconds);
  return stop_requested();
}

StopHandling::StopHandling() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_stops = 0;
  g_first_event = 0;
  g_watching = true;
  ResetEvent(stop_recorded());
}

StopHandling::~StopHandling() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_watching = false;
}

bool stop_requested() { return g_stops != 0; }

StopError stop_error() {
  DWORD event;
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    event = g_first_event;
  }
  switch (event) {
    case CTRL_C_EVENT:
      return StopError(message(Message::kStoppedCtrlC),
                         static_cast<int>(STATUS_CONTROL_C_EXIT));
    case CTRL_BREAK_EVENT:
      return StopError(message(Message::kStoppedCtrlBreak),
                         static_cast<int>(STATUS_CONTROL_C_EXIT));
    default:
      return StopError(message(Message::kStoppedConsoleClosing),
                         static_cast<int>(STATUS_CONTROL_C_EXIT));
  }
}

int end_by_stop(const StopError& stop) { return stop.exit_status; }
