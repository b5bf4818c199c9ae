#include "interruption.h"

#include <atomic>

#include "interruption_win.h"

namespace {

// Console events that mean "stop" (Ctrl+C, Ctrl+Break, the console
// closing). Windows runs the handler on a thread of its own and sends the
// event to every process on the console, the engine included.
std::atomic<bool> g_watching{false};
std::atomic<DWORD> g_events{0};
std::atomic<DWORD> g_first_event{0};
std::atomic<HANDLE> g_job{nullptr};

BOOL WINAPI record_event(DWORD event) {
  if (!g_watching.load())
    return FALSE;  // the default course: the program ends
  if (g_events++ == 0)
    g_first_event = event;
  else if (const HANDLE job = g_job.load())
    TerminateJobObject(job, STATUS_CONTROL_C_EXIT);  // the second one kills
  return TRUE;
}

}  // namespace

void set_engine_job(HANDLE job) { g_job = job; }

void note_engine_ended_by_ctrl_c() {
  if (g_events.fetch_add(1) == 0)
    g_first_event = CTRL_C_EVENT;
}

StopWatch::StopWatch() {
  g_events = 0;
  g_watching = true;
  // Installed once; it stays for the rest of the program, so that an event
  // that comes late is not fatal while the run reports it.
  static const bool installed = SetConsoleCtrlHandler(record_event, TRUE);
  (void)installed;
}

StopWatch::~StopWatch() {}

bool stop_requested() { return g_events.load() != 0; }

Interrupted interruption() {
  switch (g_first_event.load()) {
    case CTRL_C_EVENT:
      return Interrupted("interrupted (Ctrl+C)", static_cast<int>(STATUS_CONTROL_C_EXIT));
    case CTRL_BREAK_EVENT:
      return Interrupted("interrupted (Ctrl+Break)", static_cast<int>(STATUS_CONTROL_C_EXIT));
    default:
      return Interrupted("interrupted: the console is closing",
                         static_cast<int>(STATUS_CONTROL_C_EXIT));
  }
}

void stop_if_requested() {
  if (stop_requested())
    throw interruption();
}
