#include "stop.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "handle_win.h"
#include "messages.h"
#include "stop_win.h"

namespace {

// How long, at most, the console closing waits for the engine to end:
// Windows ends this program about five seconds after the event.
constexpr DWORD kCloseWaitMs = 4500;

// The handler runs on a thread of its own; each event goes to every
// process on the console, the engine included.
std::mutex g_mutex;
bool g_watching = false;
std::atomic<int> g_stops{0};
std::atomic<DWORD> g_first_event{0};
HANDLE g_engine = nullptr;

// Set once the first stop, and the second, are recorded.
HANDLE stop_event(int nth) {
  static const HANDLE events[] = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                                  CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  return events[nth - 1];
}

bool closing(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

std::vector<DWORD> processes_in(HANDLE job) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[255];
  } ids = {};
  QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr);
  return std::vector<DWORD>(ids.list.ProcessIdList,
                            ids.list.ProcessIdList + ids.list.NumberOfProcessIdsInList);
}

}  // namespace

BOOL WINAPI handle_console_event(DWORD event) {
  HANDLE engine = nullptr;  // to wait for, when the console closes
  {
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Once a stop came, the run is ending in order: a later event must not
    // end it before it has said so.
    if (!g_watching && g_stops == 0)
      return FALSE;
    if (g_stops++ == 0) {
      g_first_event = event;
      SetEvent(stop_event(1));
    } else if (!closing(event)) {
      SetEvent(stop_event(2));
    }
    if (closing(event) && g_engine != nullptr)
      DuplicateHandle(GetCurrentProcess(), g_engine, GetCurrentProcess(), &engine, SYNCHRONIZE,
                      FALSE, 0);
  }
  if (engine != nullptr) {
    // The system ends this program, and the job, once this returns.
    WaitForSingleObject(engine, kCloseWaitMs);
    CloseHandle(engine);
  }
  return TRUE;
}

void install_console_handler() {
  stop_event(1);  // made before the handler can need them
  // A parent may have left Ctrl+C ignored (a new process group, "start
  // /b"), and the engine would inherit that.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(handle_console_event, TRUE);
}

void watch_engine(HANDLE process) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_engine = process;
}

bool let_engine_run(HANDLE thread) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_stops != 0) {
    TerminateProcess(g_engine, STATUS_CONTROL_C_EXIT);  // it started nothing yet
    return true;
  }
  return ResumeThread(thread) != static_cast<DWORD>(-1);
}

bool wait_for_end_or_stop(HANDLE process, DWORD milliseconds, int nth) {
  const HANDLE either[] = {stop_event(nth), process};
  WaitForMultipleObjects(process != nullptr ? 2 : 1, either, FALSE, milliseconds);
  return WaitForSingleObject(stop_event(nth), 0) == WAIT_OBJECT_0;
}

void note_parents(HANDLE job, std::vector<DWORD>* parents) {
  const std::vector<DWORD> members = processes_in(job);
  const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // A program given a console of its own (CREATE_NO_WINDOW) starts its
    // host, which ends with it: no child that it waits for.
    if (std::count(members.begin(), members.end(), entry.th32ProcessID) != 0 &&
        CompareStringOrdinal(entry.szExeFile, -1, L"conhost.exe", -1, TRUE) != CSTR_EQUAL)
      parents->push_back(entry.th32ParentProcessID);
  }
}

void end_leaves_first(HANDLE job, std::vector<DWORD>* parents, DWORD clean_up_ms, UINT status) {
  note_parents(job, parents);
  for (const DWORD id : processes_in(job)) {
    if (std::count(parents->begin(), parents->end(), id) == 0)
      end_if_in(job, id, status);
  }
  constexpr DWORD kLookMs = 20;
  for (DWORD waited = 0; waited < clean_up_ms && !processes_in(job).empty(); waited += kLookMs)
    Sleep(kLookMs);
}

void end_if_in(HANDLE job, DWORD id, UINT status) {
  // (Wine's IsProcessInJob wants more than the limited query right.)
  const OwnedHandle process(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id));
  BOOL in_job = FALSE;
  if (process && IsProcessInJob(process.get(), job, &in_job) && in_job)
    TerminateProcess(process.get(), status);
}

StopHandling::StopHandling() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_stops = 0;
  g_first_event = 0;
  g_watching = true;
  ResetEvent(stop_event(1));
  ResetEvent(stop_event(2));
}

StopHandling::~StopHandling() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_watching = false;
}

bool stop_requested() { return g_stops != 0; }

StopError stop_error() {
  const DWORD event = g_first_event;
  const Message text = event == CTRL_C_EVENT       ? Message::kStoppedCtrlC
                       : event == CTRL_BREAK_EVENT ? Message::kStoppedCtrlBreak
                                                   : Message::kStoppedConsoleClosing;
  return StopError(message(text), static_cast<int>(STATUS_CONTROL_C_EXIT));
}

int end_by_stop(const StopError& stop) { return stop.exit_status; }
